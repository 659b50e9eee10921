#!/usr/bin/env python3
"""Writes front_end_records.txt, one "name<TAB>base" line for each type record of
the game's front end, from the table below as it was written down by kind: a line
that begins with a base name lists the records that have that base.

Run once; the file is committed and read by the game tests."""

import pathlib
import re

TABLE = r'''
Protocol commands (41):
- base "Wm3.RttiObject": "Wm3.ProtocolCommand";
- base "Wm3.ProtocolCommand": "CommandSendVuroStats", "Commands.CommandAcceptMatchInvitation", "Commands.CommandAcquireFriendMatch", "Commands.CommandAcquireMatch", "Commands.CommandAddPlayerInvitation", "Commands.CommandAuthorize", "Commands.CommandFriendMatchStart", "Commands.CommandGetActivePt", "Commands.CommandGetFriends", "Commands.CommandGetGhost", "Commands.CommandGetGhostRanking", "Commands.CommandGetPlayerStats", "Commands.CommandGetPrivateTournament", "Commands.CommandGetProperty", "Commands.CommandGetRanking", "Commands.CommandGetRegisterData", "Commands.CommandGetReplayData", "Commands.CommandLeaveMatch", "Commands.CommandLogin", "Commands.CommandLogout", "Commands.CommandNewGame", "Commands.CommandReady", "Commands.CommandRefuseMatch", "Commands.CommandRefuseMatchInvitation", "Commands.CommandRegister", "Commands.CommandRemovePlayerInvitation", "Commands.CommandSendGame", "Commands.CommandSendMatch", "Commands.CommandSendMessage", "Commands.CommandSendPrivateGame", "Commands.CommandSetProperty", "Commands.CommandSetRegisterData", "Commands.CommandStartQualifyingMode", "Commands.CommandStartTournamentMode", "Commands.CommandStatsAds", "Commands.CommandStatsPlayer", "Commands.CommandStatsVuro", "Commands.CommandSurrenderMatch", "Commands.CommandUnAcquireFriendMatch", "Commands.CommandUnacquireMatch".
Push events (17):
- base "Wm3.ProtocolEvent": "Wm3.PyxPushEvent";
- base "Wm3.PyxPushEvent": "PushEvents.PushEventAccountBalance", "PushEvents.PushEventCreateMatch", "PushEvents.PushEventFriendMatchBase", "PushEvents.PushEventMatchCancelled", "PushEvents.PushEventMatchFinished", "PushEvents.PushEventMessageReceived", "PushEvents.PushEventPlayerState", "PushEvents.PushEventStartMatch", "PushEvents.PushEventStartedTournaments", "PushEvents.PushEventTournamentInfo";
- base "PushEvents.PushEventFriendMatchBase": "PushEvents.PushEventFriendMatchInvitation", "PushEvents.PushEventInvitationAccepted", "PushEvents.PushEventInvitationCancelled", "PushEvents.PushEventInvitationRefused", "PushEvents.PushEventPlayerJoined", "PushEvents.PushEventPlayerRemoved".
Network and protocol events (9):
- base "Wm3.Event": "Wm3.NetworkEvent", "Wm3.ProtocolEvent", "Wm3.ProtocolResponseEvent", "Wm3.ProtocolResponseDoneEvent", "Wm3.PyxBadConnectionEvent", "Wm3.PyxConnectionClosedEvent", "Wm3.PyxOpenedEvent", "Wm3.Xmpp::RosterChangedEvent";
- base "Wm3.NetworkEvent": "Wm3.SessionEvent".
Protocols (3):
- base "Wm3.RttiObject": "Wm3.Protocol";
- base "Wm3.Protocol": "Wm3.PyxProtocol", "Wm3.HttpProtocol".
GUI elements (18):
- base "Wm3.RttiObject": "Wm3.GuiElement";
- base "Wm3.GuiElement": "Wm3.GuiContainer", "Wm3.GuiImage", "Wm3.GuiRenderObject", "Wm3.GuiText", "Wm3.GuiView";
- base "Wm3.GuiContainer": "Wm3.GuiLayout"; base "Wm3.GuiLayout": "Wm3.GuiDialog"; base "Wm3.GuiDialog": "Wm3.GuiHUD";
- base "Wm3.GuiText": "Wm3.GuiButton"; base "Wm3.GuiButton": "Wm3.GuiAHref", "Wm3.GuiCheckBox", "Wm3.GuiInput", "Wm3.GuiRadio", "Wm3.GuiSlider";
- base "Wm3.GuiImage": "Wm3.GuiGauge"; base "Wm3.GuiRenderObject": "Wm3.GuiModel";
- base "Wm3.Resource": "Wm3.GuiResource".
GUI animators (17):
- base "Wm3.RttiObject": "Wm3.GuiAnimator";
- base "Wm3.GuiAnimator": "Wm3.GuiFlipInAnimator", "Wm3.GuiFlipOutAnimator", "Wm3.GuiLoadTexturesAnimator", "Wm3.GuiPopInAnimator", "Wm3.GuiPopOutAnimator", "Wm3.GuiRollInAnimator", "Wm3.GuiRollOutAnimator", "Wm3.GuiScrollUpAnimator", "Wm3.GuiWaitAnimator";
- base "Wm3.KeyframeController": "Wm3.GuiFlipInController", "Wm3.GuiFlipOutController", "Wm3.GuiPopInController", "Wm3.GuiPopOutController", "Wm3.GuiRollInController", "Wm3.GuiRollOutController", "Wm3.GuiScrollUpController".
GUI events (7):
- base "Wm3.Event": "Wm3.GuiEvent";
- base "Wm3.GuiEvent": "Wm3.GuiEventDeselectGroup", "Wm3.GuiEventLayoutComplete", "Wm3.GuiEventObtainFocus", "Wm3.GuiEventReleaseFocus", "Wm3.GuiEventScrollButtonPressed", "Wm3.GuiEventViewScrolled".
Modes and state machines (28):
- base "Wm3.RttiObject": "Wm3.StateMachine", "Wm3.StateMachineState";
- base "Wm3.StateMachine": "Wm3.Mode"; base "Wm3.Mode": "Wm3.CommonModeBase", "Wm3.LoadingModeBase", "Wm3.MenuModeBase", "Wm3.SplashMode", "Wm3.XmppMode";
- base "Wm3.StateMachineState": "Wm3.ModeState"; base "Wm3.ModeState": "Wm3.ModeStateBase", "Wm3.StateLoading", "Wm3.StateSplashMode";
- base "Wm3.ModeStateBase": "Wm3.ModeStateHelp", "Wm3.ModeStateNetwork", "Wm3.StateHelpBox", "Wm3.StateMessageReceived", "Wm3.StatePopup";
- base "Wm3.ModeStateNetwork": "Wm3.ModeStateNetworkMix", "Wm3.ModeStateNetworkStack";
- base "Wm3.ModeStateNetworkMix": "Wm3.StateGetProperty", "Wm3.StateSetProperty";
- base "Wm3.ModeStateNetworkStack": "Wm3.StateAcquire", "Wm3.StateSendMessage", "Wm3.StateUnAcquire";
- base "Wm3.StateLoading": "Wm3.StateLoadingGui";
- base "Wm3.StateSplashMode": "Wm3.StateSplashModeFading", "Wm3.StateSplashModeInit", "Wm3.StateSplashModeLoading".
Menu states (51):
- base "Wm3.ModeStateBase": "Wm3.Common::StateFriendMatchInvitation", "Wm3.Menu::StateAgb", "Wm3.Menu::StateAsk", "Wm3.Menu::StateCreateFriendMatch", "Wm3.Menu::StateCredits", "Wm3.Menu::StateEditLogin", "Wm3.Menu::StateExit", "Wm3.Menu::StateGoOnline", "Wm3.Menu::StateHelp", "Wm3.Menu::StateNickname", "Wm3.Menu::StatePlayerStats", "Wm3.Menu::StatePtSelection", "Wm3.Menu::StateRanking", "Wm3.Menu::StateRegistration", "Wm3.Menu::StateSignup", "Wm3.Menu::StateUpdater", "Wm3.Menu::StateUrl", "Wm3::Menu.StateBadConnection", "Wm3::Menu.StateTournament";
- base "Wm3.ModeStateHelp": "Wm3.Menu::StateLogin", "Wm3.Menu::StateOptionsControl", "Wm3.Menu::StateOptionsGame", "Wm3.Menu::StateOptionsSound", "Wm3.Menu::StateProfile";
- base "Wm3.ModeStateNetwork": "Wm3.Menu::StateGetRanking", "Wm3.Menu::StateGetRegisterData", "Wm3.Menu::StateGetReplayData", "Wm3.Menu::StateRegistrationSend", "Wm3::Menu.StateLogoutSend";
- base "Wm3.ModeStateNetworkMix": "Wm3.Menu::StatePropertyCheck";
- base "Wm3.ModeStateNetworkStack": "Wm3.Common::StateAcceptMatchInvitation", "Wm3.Common::StateRefuseMatchInvitation", "Wm3.Menu::StateAcquireFriendMatch", "Wm3.Menu::StateAddPlayerInvitation", "Wm3.Menu::StateFriendMatchStart", "Wm3.Menu::StateGetPlayerStats", "Wm3.Menu::StateRemovePlayerInvitation", "Wm3.Menu::StateUnAcquireFriendMatch", "Wm3.Menu::StateVuroSend";
- base "Wm3.Menu::StatePropertyCheck": "Wm3.Menu::StateGetPt", "Wm3.Menu::StateLoginSend", "Wm3.Menu::StateStartPt", "Wm3.Menu::StateStartQualifying", "Wm3.Menu::StateStartTournament";
- base "Wm3.Menu::StateProfile": "Wm3.Menu::StateAvatar", "Wm3.Menu::StateMain", "Wm3.Menu::StateOptions", "Wm3.Menu::StateTrackSelection";
- base "Wm3.Menu::StateAvatar": "Wm3.Menu::StateOptionsPlayer", "Wm3.Menu::StatePlay";
- base "Wm3.Menu::StateMain": "Wm3.Menu::StatePtMain".
Messenger states (6):
- base "Wm3.ModeStateBase": "Wm3.Xmpp::StateAddFriend", "Wm3.Xmpp::StateClient", "Wm3.Xmpp::StateNotPaired", "Wm3.Xmpp::StatePopup";
- base "Wm3.Xmpp::StatePopup": "Wm3.Xmpp::StateButton", "Wm3.Xmpp::StateHidden".
Info records (9):
- base "Wm3.Object": "Wm3::Menu.AccountInfo", "Wm3::Menu.CsvReaderObject", "Wm3::Menu.GhostTournamentInfo", "Wm3::Menu.MatchInfo", "Wm3::Menu.RtConnectInfo";
- base "Wm3::Menu.CsvReaderWObject": "Wm3::Menu.RankInfo", "Wm3::Menu.TournamentInfo", "Wm3::Race.GhostRankInfo";
- base "Wm3::Menu.TournamentInfo": "Wm3::Menu.RtTournamentInfo".
Others (5):
- base "Wm3.Object": "Wm3.AlienInterface", "Wm3.Component", "Wm3.Controls", "Wm3.Resource";
- base "Wm3.Node": "Wm3.GeometryNode".
'''


def records(table):
    pairs = []
    for line in table.splitlines():
        if not line.startswith("- "):
            continue
        for clause in line[2:].split("; "):
            match = re.fullmatch(r'base "([^"]+)": (.*?)[;.]?', clause.strip())
            base, names = match.groups()
            pairs += [(name, base) for name in re.findall(r'"([^"]+)"', names)]
    return pairs


def main():
    pairs = records(TABLE)
    kinds = [int(n) for n in re.findall(r"\((\d+)\):", TABLE)]
    assert len(pairs) == sum(kinds) == 211, (len(pairs), sum(kinds))
    assert len({name for name, _ in pairs}) == len(pairs)
    lines = "".join(f"{name}\t{base}\n" for name, base in pairs)
    pathlib.Path(__file__).with_name("front_end_records.txt").write_text(lines)


if __name__ == "__main__":
    main()
