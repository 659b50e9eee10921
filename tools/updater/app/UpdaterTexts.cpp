/*
 * Supplies the updater's interface texts in nine languages from a built-in table. The constructor
 * copies each row into a per-language map. Get looks a key up in the requested language, then in
 * English, and finally returns the key itself, while GetNarrow does the same in the current
 * language and returns UTF-8. One instance is created lazily by GetInstance and kept in a
 * function-local static slot until DeleteInstance frees it. A mutex guards only the current
 * language: the maps are filled in the constructor and Get only reads them.
 */
#include "updater/app/UpdaterTexts.h"

#include "foundation/application/System.h"

#include <memory>

namespace Updater
{

namespace
{

// One table row: language code, lookup key and UTF-16 text, all pointing at string literals with
// static storage, so the table can be constexpr.
struct TextEntry
{
    const char* mLanguage;
    const char* mKey;
    const char16_t* mText;
};

// The texts exactly as the program shows them (spelling included).
constexpr TextEntry TextEntries[] = {
    // "en"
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
    // "de"
    {"de", "checking version...", u"Überprüfe Version"},
    {"de", "new updater", u"Neuer Updater"},
    {"de", "play", u"Spielen"},
    {"de", "error", u"Fehler"},
    {"de", "failed temp file", u"Die Datei konnte nicht angelegt werden."},
    {"de", "failed updater", u"Fehler beim Erneuern des Updaters."},
    {"de", "packets", u"Bitte warten, das Update wird ausgeführt...\nPakete"},
    {"de", "skip", u"Überspringen"},
    {"de", "no connection", u"Keine Verbindung"},
    {"de", "fail down updater", u"Updater konnte nicht heruntergeladen werden."},
    {"de", "fail file update", u"Die Datei konnte nicht erneuert werden."},
    {"de", "no data", u"Es wurden keine gültigen Daten empfangen."},
    {"de", "remain", u"Restzeit"},
    {"de", "wrong paket hash", u"Falscher Paket Hash."},
    {"de", "mac write error", u"Schreibfehler! Wahrscheinlich haben Sie nicht die notwendigen Schreibrechte in diesem Verzeichnis. Bitte verschieben Sie das Spiel in einen anderen Ordner."},
    {"de", "write error", u"Schreibfehler! Wahrscheinlich haben Sie nicht die notwendigen Schreibrechte in diesem Verzeichnis. Bitte ändern Sie die Rechte oder installieren Sie das Spiel in einen anderen Ordner."},
    {"de", "corrupt installation", u"Die Installation ist beschädigt. Bitte installieren Sie neu."},
    {"de", "vuro check", u"Überprüfe Szene"},
    {"de", "vuro download", u"Übertrage Szenen-Update"},
    {"de", "extracting", u"Entpacke Dateien ..."},
    {"de", "cancel", u"Abbrechen"},
    {"de", "skip updater", u"Update überspringen"},
    {"de", "skip updater warning", u"Wird das Update übersprungen, ist der Online-Modus nicht verfügbar.\nDas Update trotzdem überspringen?"},
    // "rm"
    {"rm", "checking version...", u"Cumparegliar versiun"},
    {"rm", "new updater", u"Nov Updater"},
    {"rm", "play", u"Giugar"},
    {"rm", "error", u"Errur"},
    {"rm", "failed temp file", u"Errur en connex cun l'allontanaziun da datoteca Temprär."},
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
    {"rm", "corrupt installation", u"L'installaziun è defecta. Per plaschair installar da nov il gieu."},
    {"rm", "vuro check", u"Examinescha la scena."},
    {"rm", "vuro download", u"Transmetta update da las scenas"},
    {"rm", "extracting", u"Decumprima datotecas..."},
    {"rm", "cancel", u"Interrumper"},
    {"rm", "skip updater", u"Sursiglir l’update"},
    {"rm", "skip updater warning", u"Sche l’update vegn sursiglì, lura na pon ins betg giugar online.\nTuttina sursiglir l’update?"},
    // "it"
    {"it", "checking version...", u"Controllo versione"},
    {"it", "new updater", u"Nuovo Updater"},
    {"it", "play", u"Gioca"},
    {"it", "error", u"Errore"},
    {"it", "failed temp file", u"Un file temporaneo non può essere creato."},
    {"it", "failed updater", u"Errore nell'aggiornamento dell'Updater."},
    {"it", "packets", u"Attendere per favore la fine dell'aggiornamento...\n Packets"},
    {"it", "skip", u"Interrompi"},
    {"it", "no connection", u"Impossibile effettuare la connessione."},
    {"it", "fail down updater", u"Impossibile scaricare il nuovo Updater."},
    {"it", "fail file update", u"Non è stato possibile aggiornare il file."},
    {"it", "no data", u"Nessun dato ricevuto."},
    {"it", "remain", u"Rimanenti"},
    {"it", "wrong paket hash", u"Falso paket hash."},
    {"it", "mac write error", u"Errore di scrittura! Probabilmente non avete i diritti necessari in questa directory. Spostare il gioco in altra sede."},
    {"it", "write error", u"Errore di scrittura! Probabilmente non avete i diritti necessari in questa directory. Cambiare i diritti o spostare il gioco in altra sede."},
    {"it", "corrupt installation", u"L'installazione è difettosa. Installare nuovamente il gioco."},
    {"it", "vuro check", u"Verifica dello scenario."},
    {"it", "vuro download", u"Downloading dello scenario."},
    {"it", "extracting", u"Estrarre i dati..."},
    {"it", "cancel", u"Interrompere"},
    {"it", "skip updater", u"Sursiglir l’update"},
    {"it", "skip updater warning", u"Se saltate l’update, la modalità online non sarà disponibile.\nVolete saltare comunque l’update?"},
    // "fr"
    {"fr", "checking version...", u"Comparaison de versions"},
    {"fr", "new updater", u"Nouvel Updater"},
    {"fr", "play", u"Jouer"},
    {"fr", "error", u"Une erreur est survenue."},
    {"fr", "failed temp file", u"Erreur lors de l'élimination du fichier temporaire."},
    {"fr", "failed updater", u"Erreur lors du renouvellement de l'Updater."},
    {"fr", "packets", u"Attendez svp la fin de l'exécution de la mise à jour...\nPackets"},
    {"fr", "skip", u"Interrompre"},
    {"fr", "no connection", u"Aucune connexion n'a pu être établie avec le serveur."},
    {"fr", "fail down updater", u"Erreur lors du téléchargement du nouvel Updater."},
    {"fr", "fail file update", u"Le fichier n'a pas pu être renouvelé."},
    {"fr", "no data", u"Aucune donnée n'a été reçue."},
    {"fr", "remain", u"Temps restant"},
    {"fr", "wrong paket hash", u"Faux paket hash."},
    {"fr", "mac write error", u"Erreur d'écriture! Vous n'avez probablement pas les droits de ce registre. Veuillez déplacer le jeu dans un dossier différent!"},
    {"fr", "write error", u"Erreur d'écriture! Vous n'avez probablement pas les droits de ce registre. Veuillez changer les droits ou déplacer le jeu dans un dossier différent! "},
    {"fr", "corrupt installation", u"L'installation est corrompue. Veuillez réinstaller le programme!"},
    {"fr", "vuro check", u"Vérifiez la mise à jour du scénario"},
    {"fr", "vuro download", u"Téléchargez la mise à jour du scénario"},
    {"fr", "extracting", u"Extraire les données..."},
    {"fr", "cancel", u"Interrompre"},
    {"fr", "skip updater", u"Ignorer la mise à jour"},
    {"fr", "skip updater warning", u"Si vous ignorez la mise à jour, le mode on-line ne sera pas disponible.\nVoulez-vous quand-même ignorer la mise à jour?"},
    // "no"
    {"no", "checking version...", u"Sjekker versjonen"},
    {"no", "new updater", u"Ny Oppdaterer"},
    {"no", "play", u"Spill"},
    {"no", "error", u"Feil"},
    {"no", "failed temp file", u"En midlertidig fil kunne ikke lages."},
    {"no", "failed updater", u"Oppdatering av Oppdatereren feilet."},
    {"no", "packets", u"Vennligst vent, oppdatering foregår...\nPackets"},
    {"no", "skip", u"Hopp over"},
    {"no", "no connection", u"Ingen tilkobling"},
    {"no", "fail down updater", u"Kunne ikke laste ned den nye Oppdateringen."},
    {"no", "fail file update", u"Filen kunne ikke oppdateres."},
    {"no", "no data", u"Mottok ikke noe data."},
    {"no", "remain", u"Gjenstår"},
    {"no", "wrong paket hash", u"Feilmellding"},
    {"no", "mac write error", u"Skrivefeil! Sannsynligvis har du ikke tilstrekkkelig rettigheter i den valgte mappen. Vennligst flytt spillet til et annet sted."},
    {"no", "write error", u"Skrivefeil! Sannsynligvis har du ikke tilstrekkkelig rettigheter i den valgte mappen. Vennligst endr på rettighetene eller installer spillet et annet sted"},
    {"no", "corrupt installation", u"Feil ved innstallering. Vennligst innstaller på nytt."},
    {"no", "vuro check", u"Søker etter oppdateringer"},
    {"no", "vuro download", u"Laster ned oppdateringer"},
    {"no", "extracting", u"Henter filer"},
    {"no", "cancel", u"Avbryter"},
    {"no", "skip updater", u"Dropp Oppdater"},
    {"no", "skip updater warning", u"Hvis du dropper Oppdater så blir online-versjonen avsluttet.\nVil du droppe likevel?"},
    // "sl"
    {"sl", "checking version...", u"Preverjanje razlicice"},
    {"sl", "new updater", u"Nov program za posodabljanje"},
    {"sl", "play", u"Igra"},
    {"sl", "error", u"Napaka"},
    {"sl", "failed temp file", u"Datoteke ni bilo mogoce naložiti."},
    {"sl", "failed updater", u"Napaka pri obnovitvi programa za posodabljanje."},
    {"sl", "packets", u"Prosim, pocakaj, posodabljanje je v procesu ..."},
    {"sl", "skip", u"Preskok"},
    {"sl", "no connection", u"Brez povezave"},
    {"sl", "fail down updater", u"Naložitev programa za posodabljanje ni bila  mogoca."},
    {"sl", "fail file update", u"Obnovitev datoteke ni bila mogoca."},
    {"sl", "no data", u"Prejetih ni bilo nobenih veljavnih podatkov."},
    {"sl", "remain", u"Preostali cas"},
    {"sl", "wrong paket hash", u"Napacen paket."},
    {"sl", "mac write error", u"Napaka! Verjetno nimaš vseh potrebnih pravic v izbrani koncni mapi. Prosim, premakni igro na drugo lokacijo."},
    {"sl", "write error", u"Napaka! Verjetno nimaš vseh potrebnih pravic v izbrani koncni mapi. Prosim, spremeni pravice ali premakni igro na drugo lokacijo."},
    {"sl", "corrupt installation", u"Pokvarjena instalacija. Prosim, ponovno naloži."},
    {"sl", "vuro check", u"Preverjanje scene za posodabljanje"},
    {"sl", "vuro download", u"Nalaganje posodabljanja scene"},
    {"sl", "extracting", u"Izpis datotek ..."},
    {"sl", "cancel", u"Preklici"},
    // "es"
    {"es", "checking version...", u"Verificando versión"},
    {"es", "new updater", u"Nuevo actualizador"},
    {"es", "play", u"Iniciar"},
    {"es", "error", u"Error"},
    {"es", "failed temp file", u"Error al crear archivo temporal."},
    {"es", "failed updater", u"Error al actualizar el actualizador."},
    {"es", "packets", u"Please wait, the update is progressing...\nPaquetes"},
    {"es", "skip", u"Saltar"},
    {"es", "no connection", u"No hay conexión"},
    {"es", "fail down updater", u"Error al descargar el actualizador."},
    {"es", "fail file update", u"Error al actualizar el archivo."},
    {"es", "no data", u"No se han recibido datos."},
    {"es", "remain", u"Tiempo restante"},
    // "ro"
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

// Keeps the single instance in a function-local static, so GetInstance and DeleteInstance work on
// the same slot; the unique_ptr also frees a remaining instance when static objects are destroyed
// at exit.
std::unique_ptr<UpdaterTexts>& Instance()
{
    static std::unique_ptr<UpdaterTexts> sInstance;
    return sInstance;
}

}

// Copies every row into mLanguages; operator[] creates a language's inner map the first time its
// code appears, and a later row with the same language and key would replace the earlier text.
// Languages differ in row count: "es" has 13 keys and "sl" has neither skip-updater key, and Get
// fills such gaps from English.
UpdaterTexts::UpdaterTexts()
{
    for (const TextEntry& entry : TextEntries)
    {
        mLanguages[entry.mLanguage][entry.mKey] = entry.mText;
    }
}

// Creates the instance on the first call, and again after DeleteInstance; a reference returned
// earlier must not be used once DeleteInstance has run.
UpdaterTexts& UpdaterTexts::GetInstance()
{
    std::unique_ptr<UpdaterTexts>& instance = Instance();
    if (!instance)
    {
        instance = std::make_unique<UpdaterTexts>();
    }
    return *instance;
}

// Destroys the instance and its maps; a later GetInstance rebuilds them from the table.
void UpdaterTexts::DeleteInstance()
{
    Instance().reset();
}

// Searches the requested language, then English; an unknown language code goes straight to
// English. A missing key or an empty text counts as not found. E.g. "es" has no "cancel" row, so
// Get("cancel", "es") returns "Cancel". A key found in no table comes back as the key itself in
// UTF-16.
std::u16string UpdaterTexts::Get(const Wm3::String& key, const Wm3::String& language) const
{
    // at throws std::out_of_range if "en" is absent; the table contains "en" rows, so the
    // constructor always creates that map.
    const Texts& defaults = mLanguages.at("en");
    const auto found = mLanguages.find(language.GetText());
    // With an unknown language, texts and defaults are the same map, and the loop simply checks it
    // twice.
    const Texts& texts = found == mLanguages.end() ? defaults : found->second;
    for (const Texts* table : {&texts, &defaults})
    {
        const auto text = table->find(key.GetText());
        if (text != table->end() && !text->second.empty())
        {
            return text->second;
        }
    }
    // Final fallback: the key itself, so a missing text shows its lookup key instead of an empty
    // string.
    std::u16string wide;
    Wm3::System::Utf8ToWide(key.GetText(), wide);
    return wide;
}

// Resolves the key in the current language, read once under the lock, then converts the result to
// UTF-8.
Wm3::String UpdaterTexts::GetNarrow(const Wm3::String& key) const
{
    Wm3::String narrow;
    Wm3::System::WideToUtf8String(Get(key, GetCurrentLanguage()), narrow);
    return narrow;
}

// Returns a copy made under the lock, so the caller never reads a string that SetCurrentLanguage
// is changing; the mutex must be mutable for this const method to lock it.
Wm3::String UpdaterTexts::GetCurrentLanguage() const
{
    std::lock_guard<std::mutex> lock(mLanguageLock);
    return mCurrentLanguage;
}

// Affects only later lookups that read the current language; texts already fetched are not
// updated.
void UpdaterTexts::SetCurrentLanguage(const Wm3::String& language)
{
    std::lock_guard<std::mutex> lock(mLanguageLock);
    mCurrentLanguage = language;
}

}
