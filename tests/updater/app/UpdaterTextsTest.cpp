/*
 * Pins the updater's translation table. A default-constructed UpdaterTexts is asked for each key
 * in each language through Get, which takes the key first and the language second and returns
 * UTF-16 text. A second set of cases checks what Get returns when the language lacks the key, when
 * the language is unknown and when the key is unknown. The last test covers GetNarrow, whose
 * language comes from SetCurrentLanguage rather than from an argument, and the process-wide
 * instance, which it releases again.
 */
#include "updater/app/UpdaterTexts.h"

#include <gtest/gtest.h>

using Updater::UpdaterTexts;

// Every text of the table, exactly as the program shows it (spelling included).
TEST(UpdaterTextsTest, EveryTextOfEveryLanguage)
{
    // One expected entry. The fields run language first, then key, while Get takes the key first,
    // so the call at the end of the loop passes them in the opposite order.
    struct Text
    {
        // Two-letter lower-case code as the table stores it; "xx" and "EN" appear only in the
        // fallback cases further down.
        const char* mLanguage;
        // Lookup key, matched character for character. A misspelt key would not fail to compile:
        // it would come back as the text itself and fail the comparison.
        const char* mKey;
        const char16_t* mText;
    };
    // Ordered by language, and within each language by one fixed key order. Not every language has
    // every key: sl stops after "cancel" and es after "remain", so this table checks only the
    // entries that exist, and the next test checks what the missing ones turn into. Line breaks
    // inside a text are part of the expected value, as are leading and trailing blanks, such as
    // the trailing blank of the rm and fr "write error" texts.
    const Text texts[] = {
        {"en", "checking version...", u"Checking Version"},
        {"en", "new updater", u"New Updater"},
        {"en", "play", u"Play"},
        {"en", "error", u"Error"},
        {"en", "failed temp file", u"A temporary file could not be created."},
        {"en", "failed updater", u"Updating the Updater failed."},
        {"en", "packets", u"Please wait, the update is in progress...\nPackets"},
        {"en", "skip", u"Skip"},
        {"en", "no connection", u"No Connection"},
        {"en", "fail down updater", u"Could not download the new Updater."},
        {"en", "fail file update", u"The file could not be updated."},
        {"en", "no data", u"No data were received."},
        {"en", "remain", u"Remaining"},
        {"en", "wrong paket hash", u"Wrong paket hash."},
        {"en", "mac write error", u"Write error! You probably have insufficient rights in the currently chosen directory. Please move the game to a different location."},
        {"en", "write error", u"Write error! You probably have insufficient rights in the currently chosen directory. Please change the rights or install the game to a different location."},
        {"en", "corrupt installation", u"Corrupt Installation. Please reinstall."},
        {"en", "vuro check", u"Checking for scene update"},
        {"en", "vuro download", u"Downloading scene update"},
        {"en", "extracting", u"Extracting files ..."},
        {"en", "cancel", u"Cancel"},
        {"en", "skip updater", u"Skip Update"},
        {"en", "skip updater warning", u"If the Updater is skipped the online mode is disabled.\nDo you want to skip anyway?"},
        {"de", "checking version...", u"\u00DCberpr\u00FCfe Version"},
        {"de", "new updater", u"Neuer Updater"},
        {"de", "play", u"Spielen"},
        {"de", "error", u"Fehler"},
        {"de", "failed temp file", u"Die Datei konnte nicht angelegt werden."},
        {"de", "failed updater", u"Fehler beim Erneuern des Updaters."},
        {"de", "packets", u"Bitte warten, das Update wird ausgef\u00FChrt...\nPakete"},
        {"de", "skip", u"\u00DCberspringen"},
        {"de", "no connection", u"Keine Verbindung"},
        {"de", "fail down updater", u"Updater konnte nicht heruntergeladen werden."},
        {"de", "fail file update", u"Die Datei konnte nicht erneuert werden."},
        {"de", "no data", u"Es wurden keine g\u00FCltigen Daten empfangen."},
        {"de", "remain", u"Restzeit"},
        {"de", "wrong paket hash", u"Falscher Paket Hash."},
        {"de", "mac write error", u"Schreibfehler! Wahrscheinlich haben Sie nicht die notwendigen Schreibrechte in diesem Verzeichnis. Bitte verschieben Sie das Spiel in einen anderen Ordner."},
        {"de", "write error", u"Schreibfehler! Wahrscheinlich haben Sie nicht die notwendigen Schreibrechte in diesem Verzeichnis. Bitte \u00E4ndern Sie die Rechte oder installieren Sie das Spiel in einen anderen Ordner."},
        {"de", "corrupt installation", u"Die Installation ist besch\u00E4digt. Bitte installieren Sie neu."},
        {"de", "vuro check", u"\u00DCberpr\u00FCfe Szene"},
        {"de", "vuro download", u"\u00DCbertrage Szenen-Update"},
        {"de", "extracting", u"Entpacke Dateien ..."},
        {"de", "cancel", u"Abbrechen"},
        {"de", "skip updater", u"Update \u00FCberspringen"},
        {"de", "skip updater warning", u"Wird das Update \u00FCbersprungen, ist der Online-Modus nicht verf\u00FCgbar.\nDas Update trotzdem \u00FCberspringen?"},
        {"rm", "checking version...", u"Cumparegliar versiun"},
        {"rm", "new updater", u"Nov Updater"},
        {"rm", "play", u"Giugar"},
        {"rm", "error", u"Errur"},
        {"rm", "failed temp file", u"Errur en connex cun l'allontanaziun da datoteca Tempr\u00E4r."},
        {"rm", "failed updater", u"Errur en connex cun la restauraziun dad Updaters."},
        {"rm", "packets", u"Per plaschair spetgar, i vegn fatg in update...\npachets"},
        {"rm", "skip", u"Interrumper"},
        {"rm", "no connection", u"Betg pussaivel da crear collliaziun cun il Server."},
        {"rm", "fail down updater", u"Errur en connex cun download dal nov Updaters."},
        {"rm", "fail file update", u"Errur cun actualisar la datoteca."},
        {"rm", "no data", u"Naginas datas."},
        {"rm", "remain", u"Temp restant"},
        {"rm", "wrong paket hash", u"Faus hash dal pachet"},
        {"rm", "mac write error", u"Sbagl da scriver! Probabel n'havais vus betg ils dretgs necessaris per quest ordinatur. Copiescha il gieu en in auter ordinatur."},
        {"rm", "write error", u"Sbagl da scriver! Probabel n'avais vus betg ils dretgs necessaris per quest ordinatur. Mida ils dretgs da l'ordinatur u copiescha il gieu en in auter ordinatur. "},
        {"rm", "corrupt installation", u"L'installaziun \u00E8 defecta. Per plaschair installar da nov il gieu."},
        {"rm", "vuro check", u"Examinescha la scena."},
        {"rm", "vuro download", u"Transmetta update da las scenas"},
        {"rm", "extracting", u"Decumprima datotecas..."},
        {"rm", "cancel", u"Interrumper"},
        {"rm", "skip updater", u"Sursiglir l\u2019update"},
        {"rm", "skip updater warning", u"Sche l\u2019update vegn sursigl\u00EC, lura na pon ins betg giugar online.\nTuttina sursiglir l\u2019update?"},
        {"it", "checking version...", u"Controllo versione"},
        {"it", "new updater", u"Nuovo Updater"},
        {"it", "play", u"Gioca"},
        {"it", "error", u"Errore"},
        {"it", "failed temp file", u"Un file temporaneo non pu\u00F2 essere creato."},
        {"it", "failed updater", u"Errore nell'aggiornamento dell'Updater."},
        {"it", "packets", u"Attendere per favore la fine dell'aggiornamento...\n Packets"},
        {"it", "skip", u"Interrompi"},
        {"it", "no connection", u"Impossibile effettuare la connessione."},
        {"it", "fail down updater", u"Impossibile scaricare il nuovo Updater."},
        {"it", "fail file update", u"Non \u00E8 stato possibile aggiornare il file."},
        {"it", "no data", u"Nessun dato ricevuto."},
        {"it", "remain", u"Rimanenti"},
        {"it", "wrong paket hash", u"Falso paket hash."},
        {"it", "mac write error", u"Errore di scrittura! Probabilmente non avete i diritti necessari in questa directory. Spostare il gioco in altra sede."},
        {"it", "write error", u"Errore di scrittura! Probabilmente non avete i diritti necessari in questa directory. Cambiare i diritti o spostare il gioco in altra sede."},
        {"it", "corrupt installation", u"L'installazione \u00E8 difettosa. Installare nuovamente il gioco."},
        {"it", "vuro check", u"Verifica dello scenario."},
        {"it", "vuro download", u"Downloading dello scenario."},
        {"it", "extracting", u"Estrarre i dati..."},
        {"it", "cancel", u"Interrompere"},
        {"it", "skip updater", u"Sursiglir l\u2019update"},
        {"it", "skip updater warning", u"Se saltate l\u2019update, la modalit\u00E0 online non sar\u00E0 disponibile.\nVolete saltare comunque l\u2019update?"},
        {"fr", "checking version...", u"Comparaison de versions"},
        {"fr", "new updater", u"Nouvel Updater"},
        {"fr", "play", u"Jouer"},
        {"fr", "error", u"Une erreur est survenue."},
        {"fr", "failed temp file", u"Erreur lors de l'\u00E9limination du fichier temporaire."},
        {"fr", "failed updater", u"Erreur lors du renouvellement de l'Updater."},
        {"fr", "packets", u"Attendez svp la fin de l'ex\u00E9cution de la mise \u00E0 jour...\nPackets"},
        {"fr", "skip", u"Interrompre"},
        {"fr", "no connection", u"Aucune connexion n'a pu \u00EAtre \u00E9tablie avec le serveur."},
        {"fr", "fail down updater", u"Erreur lors du t\u00E9l\u00E9chargement du nouvel Updater."},
        {"fr", "fail file update", u"Le fichier n'a pas pu \u00EAtre renouvel\u00E9."},
        {"fr", "no data", u"Aucune donn\u00E9e n'a \u00E9t\u00E9 re\u00E7ue."},
        {"fr", "remain", u"Temps restant"},
        {"fr", "wrong paket hash", u"Faux paket hash."},
        {"fr", "mac write error", u"Erreur d'\u00E9criture! Vous n'avez probablement pas les droits de ce registre. Veuillez d\u00E9placer le jeu dans un dossier diff\u00E9rent!"},
        {"fr", "write error", u"Erreur d'\u00E9criture! Vous n'avez probablement pas les droits de ce registre. Veuillez changer les droits ou d\u00E9placer le jeu dans un dossier diff\u00E9rent! "},
        {"fr", "corrupt installation", u"L'installation est corrompue. Veuillez r\u00E9installer le programme!"},
        {"fr", "vuro check", u"V\u00E9rifiez la mise \u00E0 jour du sc\u00E9nario"},
        {"fr", "vuro download", u"T\u00E9l\u00E9chargez la mise \u00E0 jour du sc\u00E9nario"},
        {"fr", "extracting", u"Extraire les donn\u00E9es..."},
        {"fr", "cancel", u"Interrompre"},
        {"fr", "skip updater", u"Ignorer la mise \u00E0 jour"},
        {"fr", "skip updater warning", u"Si vous ignorez la mise \u00E0 jour, le mode on-line ne sera pas disponible.\nVoulez-vous quand-m\u00EAme ignorer la mise \u00E0 jour?"},
        {"no", "checking version...", u"Sjekker versjonen"},
        {"no", "new updater", u"Ny Oppdaterer"},
        {"no", "play", u"Spill"},
        {"no", "error", u"Feil"},
        {"no", "failed temp file", u"En midlertidig fil kunne ikke lages."},
        {"no", "failed updater", u"Oppdatering av Oppdatereren feilet."},
        {"no", "packets", u"Vennligst vent, oppdatering foreg\u00E5r...\nPackets"},
        {"no", "skip", u"Hopp over"},
        {"no", "no connection", u"Ingen tilkobling"},
        {"no", "fail down updater", u"Kunne ikke laste ned den nye Oppdateringen."},
        {"no", "fail file update", u"Filen kunne ikke oppdateres."},
        {"no", "no data", u"Mottok ikke noe data."},
        {"no", "remain", u"Gjenst\u00E5r"},
        {"no", "wrong paket hash", u"Feilmellding"},
        {"no", "mac write error", u"Skrivefeil! Sannsynligvis har du ikke tilstrekkkelig rettigheter i den valgte mappen. Vennligst flytt spillet til et annet sted."},
        {"no", "write error", u"Skrivefeil! Sannsynligvis har du ikke tilstrekkkelig rettigheter i den valgte mappen. Vennligst endr p\u00E5 rettighetene eller installer spillet et annet sted"},
        {"no", "corrupt installation", u"Feil ved innstallering. Vennligst innstaller p\u00E5 nytt."},
        {"no", "vuro check", u"S\u00F8ker etter oppdateringer"},
        {"no", "vuro download", u"Laster ned oppdateringer"},
        {"no", "extracting", u"Henter filer"},
        {"no", "cancel", u"Avbryter"},
        {"no", "skip updater", u"Dropp Oppdater"},
        {"no", "skip updater warning", u"Hvis du dropper Oppdater s\u00E5 blir online-versjonen avsluttet.\nVil du droppe likevel?"},
        {"sl", "checking version...", u"Preverjanje razlicice"},
        {"sl", "new updater", u"Nov program za posodabljanje"},
        {"sl", "play", u"Igra"},
        {"sl", "error", u"Napaka"},
        {"sl", "failed temp file", u"Datoteke ni bilo mogoce nalo\u017Eiti."},
        {"sl", "failed updater", u"Napaka pri obnovitvi programa za posodabljanje."},
        {"sl", "packets", u"Prosim, pocakaj, posodabljanje je v procesu ..."},
        {"sl", "skip", u"Preskok"},
        {"sl", "no connection", u"Brez povezave"},
        {"sl", "fail down updater", u"Nalo\u017Eitev programa za posodabljanje ni bila  mogoca."},
        {"sl", "fail file update", u"Obnovitev datoteke ni bila mogoca."},
        {"sl", "no data", u"Prejetih ni bilo nobenih veljavnih podatkov."},
        {"sl", "remain", u"Preostali cas"},
        {"sl", "wrong paket hash", u"Napacen paket."},
        {"sl", "mac write error", u"Napaka! Verjetno nima\u0161 vseh potrebnih pravic v izbrani koncni mapi. Prosim, premakni igro na drugo lokacijo."},
        {"sl", "write error", u"Napaka! Verjetno nima\u0161 vseh potrebnih pravic v izbrani koncni mapi. Prosim, spremeni pravice ali premakni igro na drugo lokacijo."},
        {"sl", "corrupt installation", u"Pokvarjena instalacija. Prosim, ponovno nalo\u017Ei."},
        {"sl", "vuro check", u"Preverjanje scene za posodabljanje"},
        {"sl", "vuro download", u"Nalaganje posodabljanja scene"},
        {"sl", "extracting", u"Izpis datotek ..."},
        {"sl", "cancel", u"Preklici"},
        {"es", "checking version...", u"Verificando versi\u00F3n"},
        {"es", "new updater", u"Nuevo actualizador"},
        {"es", "play", u"Iniciar"},
        {"es", "error", u"Error"},
        {"es", "failed temp file", u"Error al crear archivo temporal."},
        {"es", "failed updater", u"Error al actualizar el actualizador."},
        {"es", "packets", u"Please wait, the update is progressing...\nPaquetes"},
        {"es", "skip", u"Saltar"},
        {"es", "no connection", u"No hay conexi\u00F3n"},
        {"es", "fail down updater", u"Error al descargar el actualizador."},
        {"es", "fail file update", u"Error al actualizar el archivo."},
        {"es", "no data", u"No se han recibido datos."},
        {"es", "remain", u"Tiempo restante"},
        {"ro", "checking version...", u"Verificare versiune"},
        {"ro", "new updater", u"Updater nou"},
        {"ro", "play", u"Joaca"},
        {"ro", "error", u"Eroare"},
        {"ro", "failed temp file", u"Un fisier temporar nu a putut fi creat."},
        {"ro", "failed updater", u"Updatarea a esuat."},
        {"ro", "packets", u"Te rog asteapta, updatarea e in curs...\nPachete"},
        {"ro", "skip", u"Treci mai departe"},
        {"ro", "no connection", u"Nici o conexiune"},
        {"ro", "fail down updater", u"Nu se poate downloada noul Updater."},
        {"ro", "fail file update", u"Fisierul nu a putut fi updatat."},
        {"ro", "no data", u"Nu a fost primit nici un fisier."},
        {"ro", "remain", u"Au ramas"},
        {"ro", "wrong paket hash", u"Pachet hash gresit."},
        {"ro", "mac write error", u"Eroare! Probabil ca nu ai suficiente drepturi de access in directorul pe care l-ai ales. Te rog muta jocul intr-un alt director"},
        {"ro", "write error", u"Eroare! Probabil ca nu ai suficiente drepturi de access in directorul pe care l-ai ales. Te rog schimba drepturile de access sau muta jocul intr-un alt director"},
        {"ro", "corrupt installation", u"Instalare corupta. Te rog reinstaleaza."},
        {"ro", "vuro check", u"Verificare update scena"},
        {"ro", "vuro download", u"Salvare update scena"},
        {"ro", "extracting", u"Extractare fisiere ..."},
        {"ro", "cancel", u"Anuleaza"},
        {"ro", "skip updater", u"Sari peste actualizare"},
        {"ro", "skip updater warning", u"Daca alegi sa sari peste actualizare, nu vei mai putea sa joci online!\nSari peste actualizari oricum?"},
    };
    // Only read from, so Get must be callable on a const object; one object serves every row in
    // turn.
    const UpdaterTexts table;
    // EXPECT_EQ does not stop the loop, so every row is checked even after a mismatch, and each
    // mismatch is reported on its own.
    for (const Text& text : texts)
    {
        // The rows carry no location of their own, so the streamed key and language are what
        // identify a failing entry in the test output.
        EXPECT_EQ(table.Get(text.mKey, text.mLanguage), text.mText) << text.mKey << " / " << text.mLanguage;
    }
}

// The cases show Get resolving in three steps. It returns the language's own text if it has the
// key, otherwise the English text, and otherwise the key itself. sl "skip updater" and es "cancel"
// reach English because those languages lack the key; "xx" reaches it as an unknown language; "no
// such key" in de comes back unchanged. The remaining cases repeat table entries whose exact
// characters are easy to lose in an edit: a space after a line break, a trailing space, a double
// space, a typographic apostrophe.
TEST(UpdaterTextsTest, LooksUpWithTheEnglishFallbackAndTheKeyLast)
{
    // Same three strings as Text above, but with the key first, in the order Get takes them.
    struct Case
    {
        // Key passed as Get's first argument.
        const char* mKey;
        // Language passed as Get's second argument; it may be a code the table does not know.
        const char* mLanguage;
        // Expected result after any fallback has been applied.
        const char16_t* mText;
    };
    // The rm "write error" text is written as two adjacent literals that the compiler joins into
    // one string. The sl "fail down updater" text writes a non-ASCII letter directly rather than
    // as an escape, so it equals the table's escaped form only when the compiler reads this file
    // as UTF-8. The "EN" case yields English whether Get ignores case or simply falls back, so it
    // does not tell those two behaviours apart.
    const Case cases[] = {
        {"skip updater", "sl", u"Skip Update"},
        {"cancel", "es", u"Cancel"},
        {"play", "xx", u"Play"},
        {"play", "EN", u"Play"},
        {"no such key", "de", u"no such key"},
        {"skip", "de", u"\u00DCberspringen"},
        {"packets", "it", u"Attendere per favore la fine dell'aggiornamento...\n Packets"},
        {"skip updater", "rm", u"Sursiglir l\u2019update"},
        {"write error", "rm",
            u"Sbagl da scriver! Probabel n'avais vus betg ils dretgs necessaris per quest ordinatur. Mida ils dretgs "
            u"da l'ordinatur u copiescha il gieu en in auter ordinatur. "},
        {"fail down updater", "sl", u"Naložitev programa za posodabljanje ni bila  mogoca."},
        {"remain", "ro", u"Au ramas"},
        {"wrong paket hash", "no", u"Feilmellding"},
        {"error", "fr", u"Une erreur est survenue."},
        {"packets", "es", u"Please wait, the update is progressing...\nPaquetes"},
    };
    const UpdaterTexts texts;
    // Like the first test, every case runs even if an earlier one fails.
    for (const Case& test : cases)
    {
        // The failure message lists key then language, the order of the Case fields.
        EXPECT_EQ(texts.Get(test.mKey, test.mLanguage), test.mText) << test.mKey << " / " << test.mLanguage;
    }
}

// GetNarrow takes only a key and uses the object's current language. The test reads one key,
// switches the language to de and reads the same key again, expecting the narrow form of the
// German entry. GetText yields a char pointer, so the comparison goes through EXPECT_STREQ, which
// compares contents rather than addresses.
TEST(UpdaterTextsTest, NarrowTextsFollowTheCurrentLanguage)
{
    // Not const, unlike the objects in the other tests, because SetCurrentLanguage is called on
    // it.
    UpdaterTexts texts;
    // No SetCurrentLanguage call has been made yet, and the English text comes back, so English is
    // the starting language.
    EXPECT_STREQ(texts.GetNarrow("checking version...").GetText(), "Checking Version");
    // Only this object's language is set here; the shared instance below is not touched by the
    // test before its address check.
    texts.SetCurrentLanguage("de");
    // The expected bytes are split into separate literals because a hex escape runs on through any
    // following hex digit. Without the breaks, the escape before "berpr" would absorb the "be",
    // and the one before "fe" would absorb "fe".
    EXPECT_STREQ(texts.GetNarrow("checking version...").GetText(), "\xC3\x9C" "berpr\xC3\xBC" "fe Version");

    // GetInstance returns a reference to a process-wide object, separate from the local one above.
    UpdaterTexts& instance = UpdaterTexts::GetInstance();
    // A second call must give the same address, so the object is created once and then reused.
    EXPECT_EQ(&instance, &UpdaterTexts::GetInstance());
    // Called after the last use of instance, so that the next test calling GetInstance does not
    // inherit this one's object.
    UpdaterTexts::DeleteInstance();
}
