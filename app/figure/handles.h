// Handles: the points of an element that can be dragged to reshape it
// (a polyline's vertices, a rectangle's corners, a circle's rim point, an
// ellipse's box corners, an arc's centre and ends), and the element's
// records with one handle moved. Pure functions of the records, in record
// units.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "elements.h"

// The element's handles, in a fixed order: a polyline's distinct vertices
// in record order (a rectangle's four corners from its top-left), a
// circle's rim point right of its centre, an ellipse's box corners
// (top-left, top-right, bottom-right, bottom-left), an arc's centre, then
// the ends of its start and its stop where the arc draws them.
std::vector<WorldPoint> handles_of(std::span<const FIG_DETAIL> records, const Element& e);

// The element's records (records[e.first] on, e.count of them) with handle
// number `handle` moved to p: a polyline's vertex moves with every record
// at the same point (joined segments follow it); a rectangle stays one,
// its opposite corner fixed; a circle's radius reaches p; an ellipse's box
// keeps its opposite corner; an arc's centre takes its box along, an end
// turns to point at p. None when the element would lose its size (a
// rectangle or an ellipse without width or height, a circle without
// radius, an arc end on its centre) or the handle is not one of its.
std::optional<std::vector<FIG_DETAIL>> moved_handle(std::span<const FIG_DETAIL> records,
                                                    const Element& e, size_t handle, WorldPoint p);
