#pragma once

namespace qh {

// A part of a card that answers the pointer: one of the face's controls, or one of the
// canvas card's own (its keep corner).
struct FaceControl {
    enum class Kind {
        None,
        Door, // index: the door's position
        OwnDoor,
        Toggle, // show all, or fold back
        Back, // back to the last fork
        Trailing, // the quiet action or the turn-over button
        Review, // the review warning (help only)
        SourceLine, // the source line (help only)
        KeepCorner,
        BuildChip, // index: the chip's place among the build parts' chips
        BuildHelp, // index: the place among the build parts' help spots (help only)
    };

    Kind kind = Kind::None;
    int index = -1;

    bool isNone() const { return kind == Kind::None; }
    // Whether pressing it does something (the help-only parts do nothing).
    bool acts() const
    {
        return kind != Kind::None && kind != Kind::Review && kind != Kind::SourceLine
            && kind != Kind::BuildHelp;
    }

    bool operator==(const FaceControl&) const = default;
};

} // namespace qh
