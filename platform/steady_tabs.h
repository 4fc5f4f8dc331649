// A tab widget of a screen that stays still while the fields on its pages
// change.
//
// Qt's tab widget lays out its bar and pages again, and repaints itself
// whole, at every layout request, and a text or a style changed on any
// widget of its pages sends one up (the labels of a total, a field's
// colour). On the main screen, where tab widgets hold the whole window,
// each item rung up repainted every widget of it. keepTabsSteady() lets a
// layout request through only when what the tab widget lays out by changed
// (its size, its tab bar, its current page, the sizes its pages ask for);
// the widgets that changed still repaint themselves.
#pragma once

class QTabWidget;

namespace zv {

void keepTabsSteady(QTabWidget* tabs);

}  // namespace zv
