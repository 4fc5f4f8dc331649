// Layout checks of a window as it is shown: every caption readable in full
// and every control reachable by touch.
//
//   QStringList problems = zv::test::layoutProblems(window);
//
// A problem is reported for
//   - a button, check box, radio button, label, group box title, tab or grid
//     header whose text is wider (or taller) than the space the widget gives
//     it, measured with the widget's own font metrics;
//   - a control or label that lies partly outside its window or outside a
//     parent that clips it (a scroll area that can scroll to it is fine);
//   - a control or label that another widget covers (a touch at its centre or
//     near its corners lands on something else);
//   - a grid whose columns run past its visible width when it cannot
//     scroll sideways, or when the test marked it to fit (fitsWidth());
//   - a list marked with showsRows() that scrolls with fewer whole rows in view;
//   - a window larger than its screen;
//   - a window other than the main screen without a touch exit: a button
//     whose caption starts or ends with "Fechar", "Cancelar", "Sair",
//     "Voltar" or "OK" (after a key tag such as "[Esc]"), unless the test
//     marked it with needsNoExit() (the splash);
//   - a window title or grid header that shows an internal name (a class
//     name such as "FrmFechar", or a column name such as "PrecoVendaVarR").
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QAbstractItemView;
class QTableView;
class QWidget;

namespace zv::test {

QStringList layoutProblems(QWidget* window);

// `grid` must show all its columns without scrolling sideways (the sale's
// item list); other grids may scroll sideways to columns beyond their room.
void fitsWidth(QTableView* grid);

// `field` must show `sample` whole (the longest value it holds: a quantity,
// a price), besides its own text and placeholder, which every field must.
void holds(QWidget* field, const QString& sample);

// A list that holds more rows than it shows must show at least `rows`
// whole rows (a list of orders the cashier scrolls through).
void showsRows(QAbstractItemView* list, int rows);

// `window` is left by the program itself, never by the cashier (the splash).
void needsNoExit(QWidget* window);

// The widget's place for messages: object names from the window down.
QString widgetPath(const QWidget* w);

// What a window shows in words (captions, labels, group titles, visible
// tabs, the entries of its lists, grid headers and cells, placeholders and
// the window title), each with its widget's place.
struct ShownText {
    QString where;
    QString text;
    bool header = false;  // a grid's column title
};
QList<ShownText> shownTexts(QWidget* window);

// The texts of `window` that show a name of the program's inside or an
// English word to the cashier: enum names ("libNone", "oeNacional"),
// English words of dialogs and drivers ("Password", "Error", "server"),
// column names as grid headers ("ECF", "ID", "ValorUnit"), a label that
// is only the program's name. One line per text found.
QStringList forbiddenWords(QWidget* window);
// The same words looked for in the texts of messages and questions (the
// dialogs a test's script answered): a failure told in the system's words
// ("Connection refused"), the register called by the program's name.
QStringList forbiddenWordsInMessages(const QStringList& messages);

}  // namespace zv::test
