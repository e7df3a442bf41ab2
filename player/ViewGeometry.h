#pragma once

#include <memory>

#include "platform/ui/View.h"

// Frame accessors for any view: read or change one coordinate of the frame in one call.
// Every reader reads `frame`; every setter reads it, replaces one part and writes the whole
// rectangle back with one setFrame (moveBy works on the centre instead). A missing view
// answers zero and ignores setters.
namespace ViewGeometry {

ui::Point origin(const ui::View* view);
void setOrigin(ui::View* view, ui::Point origin);
ui::Size size(const ui::View* view);
void setSize(ui::View* view, ui::Size size);
ui::Point bottomRight(const ui::View* view);
ui::Point bottomLeft(const ui::View* view);
ui::Point topRight(const ui::View* view);
double height(const ui::View* view);
void setHeight(ui::View* view, double height);
double width(const ui::View* view);
void setWidth(ui::View* view, double width);
double top(const ui::View* view);
void setTop(ui::View* view, double top);
double left(const ui::View* view);
void setLeft(ui::View* view, double left);
double bottom(const ui::View* view);
void setBottom(ui::View* view, double bottom);
double right(const ui::View* view);
void setRight(ui::View* view, double right);
void moveBy(ui::View* view, ui::Point delta);
void scaleBy(ui::View* view, double factor);
// Shrinks the view, keeping its aspect and origin, until it fits the size; never enlarges.
void fitInSize(ui::View* view, ui::Size size);

}  // namespace ViewGeometry
