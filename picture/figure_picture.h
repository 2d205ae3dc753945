// The picture of one figure as `figtool export FILE NAME -o OUT` makes it
// with its options as they are: the finished figure (no construction dots)
// at its stored points, fitted into the default picture with the default
// margin and style, the figure's name as the title. The editor's picture
// key and the page's pictures of stored files write the same.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "drawing.h"
#include "figure.h"
#include "frame.h"
#include "picture.h"

namespace figtool {

struct FittedPicture {
    Frame frame;
    std::vector<Shape> shapes;
    Picture picture;
};

// Nothing, with error set, when the picture would have a side of more
// than MAX_SIDE.
std::optional<FittedPicture> fitted_picture(const Figure& figure, Format format,
                                            std::string& error);

// The bytes of a fitted picture of a text format (SVG or EPS), as
// write_picture writes them into its file.
std::string picture_text(const FittedPicture& fitted, Format format);

}  // namespace figtool
