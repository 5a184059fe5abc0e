// The program's title: the caption of the box that reports an error no handler caught.
#pragma once

namespace quenbrix {

inline constexpr char kProgramTitle[] = "Quenbrix";

}  // namespace quenbrix
