/*
 * Makes a figure's picture in two steps: fitted_picture turns the stored elements into shapes and
 * a frame that fits them, and picture_text writes that result out as text.
 */
#include "figure_picture.h"

#include <cstring>

#include "outline.h"
#include "vector_text.h"

namespace figtool {

std::optional<FittedPicture> fitted_picture(const Figure& figure, Format format,
                                            std::string& error) {
    std::vector<LeftOut> left_out;
    const std::vector<FIG_DETAIL> elements = drawable_elements(figure, left_out);
    FittedPicture fitted;
    fitted.shapes =
        figure_shapes(figure.header, elements, as_stored(figure.header), Construction::FINISHED);
    const Box box = shapes_box(fitted.shapes);
    // Width 0 asks for no particular width, so the longer side of the box takes the default size.
    std::optional<Frame> frame = fit_frame(box, 0, DEFAULT_MARGIN);
    if (!frame) {
        error = "the picture would have a side of more than " + std::to_string(MAX_SIDE);
        return std::nullopt;
    }
    // Shifts the frame by at most half a pixel: a corner at 10.2 moves to 10.5, a pixel's centre.
    if (format == Format::PNG) centre_odd_lines(*frame, box, fitted.picture.style.line_width);
    fitted.frame = *frame;
    fitted.picture.title = std::string(stored_name(figure.header));
    return fitted;
}

std::string picture_text(const FittedPicture& fitted, Format format) {
    const Style& style = fitted.picture.style;
    const std::vector<Element> elements =
        picture_elements(fitted.shapes, fitted.frame, stroke_reach(style));
    std::string text;
    // Anything but SVG is written as EPS, so PNG must not be passed.
    if (format == Format::SVG)
        svg_text(text, elements, fitted.frame, style, fitted.picture.title);
    else
        eps_text(text, elements, fitted.frame, style, fitted.picture.title);
    return text;
}

}  // namespace figtool
