#pragma once

namespace qh {

// The commands a person can give about the open deck, its cards and its selection. Each
// is defined once in `CommandCatalogue`; the menus, the table's keys, the strip, the card
// menu, the open card, the card faces and a build card's controls all read it and run it.
enum class CommandID {
    // The card
    Open,
    TurnOver,
    ShowWhole,
    Keep,
    Decision,
    GroundRule,
    SetAside,
    Branch,
    FrameBranch,
    Notes,
    Reply,
    OwnDoor,
    DealDifferentDoors,
    ThinkHarder,
    LookUp,
    BuildThis,
    StopBuild,
    // A build card's run
    OpenBuildResult,
    UndoBuild,
    RedoBuild,
    RetryBuild,
    ShowBuildFolder,
    ToggleBuildPreview,
    FixBuildChecks,
    ShowBuildWaitingOn,
    ShowBuildQuestion,
    TryThreeWays,
    RunInOwnCopy,
    KeepThisWay,
    CopyText,
    EditStartingThought,
    // The selection and the deck
    Delete,
    SelectAll,
    WriteNewCard,
    DealAnotherDirection,
    Connect,
    MakeSense,
    LandThis,
    LookForBridges,
    ReplayProject,
    TidyUp,
    Export,
    Undo,
    Redo,
    FixPage,
    // A card's face and its own-door field
    ChooseDoor,
    RemoveDoor,
    BackToFork,
    OwnDoorFromTable,
    AddDoor,
    CloseOwnDoor,
    DealFromSource,
    DealOpening,
    // The thinking panel's pages about a card
    ShowContextUsed,
    ReviewChangedContext,
    ShowWaypoints,
    // A build card's fields: what the person typed
    AskAboutPage,
    AnswerBuildQuestion,
};

// How many commands there are: the number after the last one above.
inline constexpr int commandCount = int(CommandID::AnswerBuildQuestion) + 1;

} // namespace qh
