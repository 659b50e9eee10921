/*
 * Builds run-time type records for a fixed table of name and base-name pairs and hands them out by
 * table index. A RecordTable, made once as a function-local static, creates one record per entry.
 * It resolves each base first among six engine records and otherwise among the entries themselves,
 * recursively, so every base exists before the records derived from it. It also remembers the
 * creation order and destroys the records in reverse. A file-scope flag calls Build during this
 * file's static initialization, so the table is ready before main runs.
 */
#include "game/frontend/FrontEndTypeRecords.h"

#include "effects/animation/KeyframeController.h"
#include "foundation/object/Object.h"
#include "foundation/object/Rtti.h"
#include "foundation/object/RttiObject.h"
#include "game/frontend/FrontEndClasses.h"
#include "game/race/CsvReaderWObject.h"
#include "scene/graph/Node.h"
#include "system/input/Event.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace Wm3
{

namespace
{

// One table row: the record's name and the name of its base. Both are matched against other names
// by exact string comparison.
struct RecordEntry
{
    const char* name;
    const char* base;
};

// Every record with its base, by kind; a base is either another entry or one of
// the engine records in EngineBase.
constexpr RecordEntry gsEntries[] = {
    {"Wm3.ProtocolCommand", "Wm3.RttiObject"},
    {"CommandSendVuroStats", "Wm3.ProtocolCommand"},
    {"Commands.CommandAcceptMatchInvitation", "Wm3.ProtocolCommand"},
    {"Commands.CommandAcquireFriendMatch", "Wm3.ProtocolCommand"},
    {"Commands.CommandAcquireMatch", "Wm3.ProtocolCommand"},
    {"Commands.CommandAddPlayerInvitation", "Wm3.ProtocolCommand"},
    {"Commands.CommandAuthorize", "Wm3.ProtocolCommand"},
    {"Commands.CommandFriendMatchStart", "Wm3.ProtocolCommand"},
    {"Commands.CommandGetActivePt", "Wm3.ProtocolCommand"},
    {"Commands.CommandGetFriends", "Wm3.ProtocolCommand"},
    {"Commands.CommandGetGhost", "Wm3.ProtocolCommand"},
    {"Commands.CommandGetGhostRanking", "Wm3.ProtocolCommand"},
    {"Commands.CommandGetPlayerStats", "Wm3.ProtocolCommand"},
    {"Commands.CommandGetPrivateTournament", "Wm3.ProtocolCommand"},
    {"Commands.CommandGetProperty", "Wm3.ProtocolCommand"},
    {"Commands.CommandGetRanking", "Wm3.ProtocolCommand"},
    {"Commands.CommandGetRegisterData", "Wm3.ProtocolCommand"},
    {"Commands.CommandGetReplayData", "Wm3.ProtocolCommand"},
    {"Commands.CommandLeaveMatch", "Wm3.ProtocolCommand"},
    {"Commands.CommandLogin", "Wm3.ProtocolCommand"},
    {"Commands.CommandLogout", "Wm3.ProtocolCommand"},
    {"Commands.CommandNewGame", "Wm3.ProtocolCommand"},
    {"Commands.CommandReady", "Wm3.ProtocolCommand"},
    {"Commands.CommandRefuseMatch", "Wm3.ProtocolCommand"},
    {"Commands.CommandRefuseMatchInvitation", "Wm3.ProtocolCommand"},
    {"Commands.CommandRegister", "Wm3.ProtocolCommand"},
    {"Commands.CommandRemovePlayerInvitation", "Wm3.ProtocolCommand"},
    {"Commands.CommandSendGame", "Wm3.ProtocolCommand"},
    {"Commands.CommandSendMatch", "Wm3.ProtocolCommand"},
    {"Commands.CommandSendMessage", "Wm3.ProtocolCommand"},
    {"Commands.CommandSendPrivateGame", "Wm3.ProtocolCommand"},
    {"Commands.CommandSetProperty", "Wm3.ProtocolCommand"},
    {"Commands.CommandSetRegisterData", "Wm3.ProtocolCommand"},
    {"Commands.CommandStartQualifyingMode", "Wm3.ProtocolCommand"},
    {"Commands.CommandStartTournamentMode", "Wm3.ProtocolCommand"},
    {"Commands.CommandStatsAds", "Wm3.ProtocolCommand"},
    {"Commands.CommandStatsPlayer", "Wm3.ProtocolCommand"},
    {"Commands.CommandStatsVuro", "Wm3.ProtocolCommand"},
    {"Commands.CommandSurrenderMatch", "Wm3.ProtocolCommand"},
    {"Commands.CommandUnAcquireFriendMatch", "Wm3.ProtocolCommand"},
    {"Commands.CommandUnacquireMatch", "Wm3.ProtocolCommand"},
    {"Wm3.PyxPushEvent", "Wm3.ProtocolEvent"},
    {"PushEvents.PushEventAccountBalance", "Wm3.PyxPushEvent"},
    {"PushEvents.PushEventCreateMatch", "Wm3.PyxPushEvent"},
    {"PushEvents.PushEventFriendMatchBase", "Wm3.PyxPushEvent"},
    {"PushEvents.PushEventMatchCancelled", "Wm3.PyxPushEvent"},
    {"PushEvents.PushEventMatchFinished", "Wm3.PyxPushEvent"},
    {"PushEvents.PushEventMessageReceived", "Wm3.PyxPushEvent"},
    {"PushEvents.PushEventPlayerState", "Wm3.PyxPushEvent"},
    {"PushEvents.PushEventStartMatch", "Wm3.PyxPushEvent"},
    {"PushEvents.PushEventStartedTournaments", "Wm3.PyxPushEvent"},
    {"PushEvents.PushEventTournamentInfo", "Wm3.PyxPushEvent"},
    {"PushEvents.PushEventFriendMatchInvitation", "PushEvents.PushEventFriendMatchBase"},
    {"PushEvents.PushEventInvitationAccepted", "PushEvents.PushEventFriendMatchBase"},
    {"PushEvents.PushEventInvitationCancelled", "PushEvents.PushEventFriendMatchBase"},
    {"PushEvents.PushEventInvitationRefused", "PushEvents.PushEventFriendMatchBase"},
    {"PushEvents.PushEventPlayerJoined", "PushEvents.PushEventFriendMatchBase"},
    {"PushEvents.PushEventPlayerRemoved", "PushEvents.PushEventFriendMatchBase"},
    {"Wm3.NetworkEvent", "Wm3.Event"},
    {"Wm3.ProtocolEvent", "Wm3.Event"},
    {"Wm3.ProtocolResponseEvent", "Wm3.Event"},
    {"Wm3.ProtocolResponseDoneEvent", "Wm3.Event"},
    {"Wm3.PyxBadConnectionEvent", "Wm3.Event"},
    {"Wm3.PyxConnectionClosedEvent", "Wm3.Event"},
    {"Wm3.PyxOpenedEvent", "Wm3.Event"},
    {"Wm3.Xmpp::RosterChangedEvent", "Wm3.Event"},
    {"Wm3.SessionEvent", "Wm3.NetworkEvent"},
    {"Wm3.Protocol", "Wm3.RttiObject"},
    {"Wm3.PyxProtocol", "Wm3.Protocol"},
    {"Wm3.HttpProtocol", "Wm3.Protocol"},
    {"Wm3.GuiElement", "Wm3.RttiObject"},
    {"Wm3.GuiContainer", "Wm3.GuiElement"},
    {"Wm3.GuiImage", "Wm3.GuiElement"},
    {"Wm3.GuiRenderObject", "Wm3.GuiElement"},
    {"Wm3.GuiText", "Wm3.GuiElement"},
    {"Wm3.GuiView", "Wm3.GuiElement"},
    {"Wm3.GuiLayout", "Wm3.GuiContainer"},
    {"Wm3.GuiDialog", "Wm3.GuiLayout"},
    {"Wm3.GuiHUD", "Wm3.GuiDialog"},
    {"Wm3.GuiButton", "Wm3.GuiText"},
    {"Wm3.GuiAHref", "Wm3.GuiButton"},
    {"Wm3.GuiCheckBox", "Wm3.GuiButton"},
    {"Wm3.GuiInput", "Wm3.GuiButton"},
    {"Wm3.GuiRadio", "Wm3.GuiButton"},
    {"Wm3.GuiSlider", "Wm3.GuiButton"},
    {"Wm3.GuiGauge", "Wm3.GuiImage"},
    {"Wm3.GuiModel", "Wm3.GuiRenderObject"},
    {"Wm3.GuiResource", "Wm3.Resource"},
    {"Wm3.GuiAnimator", "Wm3.RttiObject"},
    {"Wm3.GuiFlipInAnimator", "Wm3.GuiAnimator"},
    {"Wm3.GuiFlipOutAnimator", "Wm3.GuiAnimator"},
    {"Wm3.GuiLoadTexturesAnimator", "Wm3.GuiAnimator"},
    {"Wm3.GuiPopInAnimator", "Wm3.GuiAnimator"},
    {"Wm3.GuiPopOutAnimator", "Wm3.GuiAnimator"},
    {"Wm3.GuiRollInAnimator", "Wm3.GuiAnimator"},
    {"Wm3.GuiRollOutAnimator", "Wm3.GuiAnimator"},
    {"Wm3.GuiScrollUpAnimator", "Wm3.GuiAnimator"},
    {"Wm3.GuiWaitAnimator", "Wm3.GuiAnimator"},
    {"Wm3.GuiFlipInController", "Wm3.KeyframeController"},
    {"Wm3.GuiFlipOutController", "Wm3.KeyframeController"},
    {"Wm3.GuiPopInController", "Wm3.KeyframeController"},
    {"Wm3.GuiPopOutController", "Wm3.KeyframeController"},
    {"Wm3.GuiRollInController", "Wm3.KeyframeController"},
    {"Wm3.GuiRollOutController", "Wm3.KeyframeController"},
    {"Wm3.GuiScrollUpController", "Wm3.KeyframeController"},
    {"Wm3.GuiEvent", "Wm3.Event"},
    {"Wm3.GuiEventDeselectGroup", "Wm3.GuiEvent"},
    {"Wm3.GuiEventLayoutComplete", "Wm3.GuiEvent"},
    {"Wm3.GuiEventObtainFocus", "Wm3.GuiEvent"},
    {"Wm3.GuiEventReleaseFocus", "Wm3.GuiEvent"},
    {"Wm3.GuiEventScrollButtonPressed", "Wm3.GuiEvent"},
    {"Wm3.GuiEventViewScrolled", "Wm3.GuiEvent"},
    {"Wm3.StateMachine", "Wm3.RttiObject"},
    {"Wm3.StateMachineState", "Wm3.RttiObject"},
    {"Wm3.Mode", "Wm3.StateMachine"},
    {"Wm3.CommonModeBase", "Wm3.Mode"},
    {"Wm3.LoadingModeBase", "Wm3.Mode"},
    {"Wm3.MenuModeBase", "Wm3.Mode"},
    {"Wm3.SplashMode", "Wm3.Mode"},
    {"Wm3.XmppMode", "Wm3.Mode"},
    {"Wm3.ModeState", "Wm3.StateMachineState"},
    {"Wm3.ModeStateBase", "Wm3.ModeState"},
    {"Wm3.StateLoading", "Wm3.ModeState"},
    {"Wm3.StateSplashMode", "Wm3.ModeState"},
    {"Wm3.ModeStateHelp", "Wm3.ModeStateBase"},
    {"Wm3.ModeStateNetwork", "Wm3.ModeStateBase"},
    {"Wm3.StateHelpBox", "Wm3.ModeStateBase"},
    {"Wm3.StateMessageReceived", "Wm3.ModeStateBase"},
    {"Wm3.StatePopup", "Wm3.ModeStateBase"},
    {"Wm3.ModeStateNetworkMix", "Wm3.ModeStateNetwork"},
    {"Wm3.ModeStateNetworkStack", "Wm3.ModeStateNetwork"},
    {"Wm3.StateGetProperty", "Wm3.ModeStateNetworkMix"},
    {"Wm3.StateSetProperty", "Wm3.ModeStateNetworkMix"},
    {"Wm3.StateAcquire", "Wm3.ModeStateNetworkStack"},
    {"Wm3.StateSendMessage", "Wm3.ModeStateNetworkStack"},
    {"Wm3.StateUnAcquire", "Wm3.ModeStateNetworkStack"},
    {"Wm3.StateLoadingGui", "Wm3.StateLoading"},
    {"Wm3.StateSplashModeFading", "Wm3.StateSplashMode"},
    {"Wm3.StateSplashModeInit", "Wm3.StateSplashMode"},
    {"Wm3.StateSplashModeLoading", "Wm3.StateSplashMode"},
    {"Wm3.Common::StateFriendMatchInvitation", "Wm3.ModeStateBase"},
    {"Wm3.Menu::StateAgb", "Wm3.ModeStateBase"},
    {"Wm3.Menu::StateAsk", "Wm3.ModeStateBase"},
    {"Wm3.Menu::StateCreateFriendMatch", "Wm3.ModeStateBase"},
    {"Wm3.Menu::StateCredits", "Wm3.ModeStateBase"},
    {"Wm3.Menu::StateEditLogin", "Wm3.ModeStateBase"},
    {"Wm3.Menu::StateExit", "Wm3.ModeStateBase"},
    {"Wm3.Menu::StateGoOnline", "Wm3.ModeStateBase"},
    {"Wm3.Menu::StateHelp", "Wm3.ModeStateBase"},
    {"Wm3.Menu::StateNickname", "Wm3.ModeStateBase"},
    {"Wm3.Menu::StatePlayerStats", "Wm3.ModeStateBase"},
    {"Wm3.Menu::StatePtSelection", "Wm3.ModeStateBase"},
    {"Wm3.Menu::StateRanking", "Wm3.ModeStateBase"},
    {"Wm3.Menu::StateRegistration", "Wm3.ModeStateBase"},
    {"Wm3.Menu::StateSignup", "Wm3.ModeStateBase"},
    {"Wm3.Menu::StateUpdater", "Wm3.ModeStateBase"},
    {"Wm3.Menu::StateUrl", "Wm3.ModeStateBase"},
    {"Wm3::Menu.StateBadConnection", "Wm3.ModeStateBase"},
    {"Wm3::Menu.StateTournament", "Wm3.ModeStateBase"},
    {"Wm3.Menu::StateLogin", "Wm3.ModeStateHelp"},
    {"Wm3.Menu::StateOptionsControl", "Wm3.ModeStateHelp"},
    {"Wm3.Menu::StateOptionsGame", "Wm3.ModeStateHelp"},
    {"Wm3.Menu::StateOptionsSound", "Wm3.ModeStateHelp"},
    {"Wm3.Menu::StateProfile", "Wm3.ModeStateHelp"},
    {"Wm3.Menu::StateGetRanking", "Wm3.ModeStateNetwork"},
    {"Wm3.Menu::StateGetRegisterData", "Wm3.ModeStateNetwork"},
    {"Wm3.Menu::StateGetReplayData", "Wm3.ModeStateNetwork"},
    {"Wm3.Menu::StateRegistrationSend", "Wm3.ModeStateNetwork"},
    {"Wm3::Menu.StateLogoutSend", "Wm3.ModeStateNetwork"},
    {"Wm3.Menu::StatePropertyCheck", "Wm3.ModeStateNetworkMix"},
    {"Wm3.Common::StateAcceptMatchInvitation", "Wm3.ModeStateNetworkStack"},
    {"Wm3.Common::StateRefuseMatchInvitation", "Wm3.ModeStateNetworkStack"},
    {"Wm3.Menu::StateAcquireFriendMatch", "Wm3.ModeStateNetworkStack"},
    {"Wm3.Menu::StateAddPlayerInvitation", "Wm3.ModeStateNetworkStack"},
    {"Wm3.Menu::StateFriendMatchStart", "Wm3.ModeStateNetworkStack"},
    {"Wm3.Menu::StateGetPlayerStats", "Wm3.ModeStateNetworkStack"},
    {"Wm3.Menu::StateRemovePlayerInvitation", "Wm3.ModeStateNetworkStack"},
    {"Wm3.Menu::StateUnAcquireFriendMatch", "Wm3.ModeStateNetworkStack"},
    {"Wm3.Menu::StateVuroSend", "Wm3.ModeStateNetworkStack"},
    {"Wm3.Menu::StateGetPt", "Wm3.Menu::StatePropertyCheck"},
    {"Wm3.Menu::StateLoginSend", "Wm3.Menu::StatePropertyCheck"},
    {"Wm3.Menu::StateStartPt", "Wm3.Menu::StatePropertyCheck"},
    {"Wm3.Menu::StateStartQualifying", "Wm3.Menu::StatePropertyCheck"},
    {"Wm3.Menu::StateStartTournament", "Wm3.Menu::StatePropertyCheck"},
    {"Wm3.Menu::StateAvatar", "Wm3.Menu::StateProfile"},
    {"Wm3.Menu::StateMain", "Wm3.Menu::StateProfile"},
    {"Wm3.Menu::StateOptions", "Wm3.Menu::StateProfile"},
    {"Wm3.Menu::StateTrackSelection", "Wm3.Menu::StateProfile"},
    {"Wm3.Menu::StateOptionsPlayer", "Wm3.Menu::StateAvatar"},
    {"Wm3.Menu::StatePlay", "Wm3.Menu::StateAvatar"},
    {"Wm3.Menu::StatePtMain", "Wm3.Menu::StateMain"},
    {"Wm3.Xmpp::StateAddFriend", "Wm3.ModeStateBase"},
    {"Wm3.Xmpp::StateClient", "Wm3.ModeStateBase"},
    {"Wm3.Xmpp::StateNotPaired", "Wm3.ModeStateBase"},
    {"Wm3.Xmpp::StatePopup", "Wm3.ModeStateBase"},
    {"Wm3.Xmpp::StateButton", "Wm3.Xmpp::StatePopup"},
    {"Wm3.Xmpp::StateHidden", "Wm3.Xmpp::StatePopup"},
    {"Wm3::Menu.AccountInfo", "Wm3.Object"},
    {"Wm3::Menu.CsvReaderObject", "Wm3.Object"},
    {"Wm3::Menu.GhostTournamentInfo", "Wm3.Object"},
    {"Wm3::Menu.MatchInfo", "Wm3.Object"},
    {"Wm3::Menu.RtConnectInfo", "Wm3.Object"},
    {"Wm3::Menu.RankInfo", "Wm3::Menu.CsvReaderWObject"},
    {"Wm3::Menu.TournamentInfo", "Wm3::Menu.CsvReaderWObject"},
    {"Wm3::Race.GhostRankInfo", "Wm3::Menu.CsvReaderWObject"},
    {"Wm3::Menu.RtTournamentInfo", "Wm3::Menu.TournamentInfo"},
    {"Wm3.Controls", "Wm3.Object"},
    {"Wm3.Resource", "Wm3.Object"},
    {"Wm3.GeometryNode", "Wm3.Node"},
};

// The number of entries. It is also the count GetQuantity reports and sets the valid index range,
// 0 to gsEntryQuantity - 1, for GetRecord.
constexpr int gsEntryQuantity = static_cast<int>(std::size(gsEntries));

// Looks the name up among the engine records that entries may name as bases, using a linear strcmp
// scan. Null means the base must come from the entries, or is unknown.
const Rtti* EngineBase(const char* name)
{
    // The first match wins, so the order of this list matters only if two engine records shared a
    // name.
    const Rtti* const bases[] = {&RttiObject::ClassType(), &Object::ClassType(), &Event::ClassType(),
        &Node::ClassType(), &KeyframeController::ClassType(), &Menu::CsvReaderWObject::ClassType()};
    for (const Rtti* base : bases)
    {
        if (std::strcmp(base->GetName(), name) == 0)
        {
            return base;
        }
    }
    // No engine record has this name, so Make then searches the entries.
    return nullptr;
}

// Owns the records, one slot per entry in entry order, plus the order in which they were made; the
// destructor relies on that order.
class RecordTable
{
public:
    // Every slot starts empty. Make fills them in entry order, except that a base listed later is
    // made early, when the first entry derived from it is reached.
    RecordTable() : mRecords(gsEntryQuantity)
    {
        for (int i = 0; i < gsEntryQuantity; ++i)
        {
            // Example: at "Wm3.PyxPushEvent", Make recurses into its base "Wm3.ProtocolEvent",
            // which is listed later, so that base is made and noted first. When the loop reaches
            // the later index, Make only returns the existing record.
            Make(i);
        }
    }

    // mMade lists each index once, and a base's index precedes that of any entry made through it.
    // This holds because Make pushes the base during the recursion, or already did so earlier,
    // before pushing the derived entry. Popping from the back therefore frees derived records
    // while their bases still exist.
    ~RecordTable()
    {
        // Derived records go before their bases.
        while (!mMade.empty())
        {
            // Resetting here, rather than leaving it to mRecords' destructor, fixes the order of
            // destruction.
            mRecords[mMade.back()].reset();
            mMade.pop_back();
        }
    }

    // i must lie in 0 to gsEntryQuantity - 1. After construction, every slot in that range holds a
    // record.
    const Rtti& Get(int i) const { return *mRecords[i]; }

private:
    // Returns record i, making it on first request. The base is looked up among engine records
    // first, so an engine record wins over an entry of the same name.
    const Rtti* Make(int i)
    {
        if (!mRecords[i])
        {
            const Rtti* base = EngineBase(gsEntries[i].base);
            // The loop stops as soon as a base is found, so the first entry with a matching name
            // is used. If none matches, base stays null and the record is made without a base.
            for (int j = 0; !base && j < gsEntryQuantity; ++j)
            {
                if (std::strcmp(gsEntries[j].name, gsEntries[i].base) == 0)
                {
                    // Recursion follows the base chain, so the base record is complete before
                    // record i is made. The depth equals the number of entry links up to an engine
                    // record or an unknown name.
                    base = Make(j);
                }
            }
            // Record i is created with its name and resolved base, which may be null, and its
            // index is noted for the destructor.
            mRecords[i] = std::make_unique<Rtti>(gsEntries[i].name, base);
            mMade.push_back(i);
        }
        return mRecords[i].get();
    }

    // One owning slot per entry, indexed like gsEntries.
    std::vector<std::unique_ptr<Rtti>> mRecords;
    // Entry indices in the order their records were created.
    std::vector<int> mMade;
};

// Built on the first call, which the flag below makes happen during static initialization. The
// language makes that first construction thread-safe.
const RecordTable& Table()
{
    static const RecordTable sTable;
    return sTable;
}

}

// Called only for its side effect; the returned true lets a static bool initializer trigger it.
bool FrontEndTypeRecords::Build()
{
    Table();
    return true;
}

// Fixed by the table, so it needs no built records.
int FrontEndTypeRecords::GetQuantity()
{
    return gsEntryQuantity;
}

// Builds the table if no earlier call has, then returns record i; i must be below GetQuantity().
const Rtti& FrontEndTypeRecords::GetRecord(int i)
{
    return Table().Get(i);
}

// Forces the table to be built during this file's dynamic initialization rather than at first use.
[[maybe_unused]] static const bool gsRecordsBuilt = FrontEndTypeRecords::Build();

}
