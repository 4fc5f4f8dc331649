/*
 * Lets the operator walk through and change a dataset with a grid of buttons, and type into its
 * fields through bound line edits. Changes go through datasetAction, which turns a database error
 * into a message and a false result. Both classes listen to the dataset and set their widgets from
 * its state, so changes made elsewhere show as well.
 */
#include "platform/dataset_navigator.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>

#include "platform/db/dataset.h"
#include "platform/db/db_error.h"
#include "platform/dialogs.h"

namespace zv {

// Only DbError is caught; any other exception passes to the caller.
bool datasetAction(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const DbError& e) {
        dialogs::error(e.message());
        return false;
    }
}

DatasetNavigator::DatasetNavigator(QWidget* parent) : QWidget(parent) {
    // Two rows: the moves, then the changes; each caption in full.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The order must match the values of Button: a button's position in buttons_ is cast to Button
    // for run(), and updateButtons() uses the same values as indexes.
    const std::pair<const char*, const char*> captions[] = {
        {"|<", "Primeiro"}, {"<", "Anterior"}, {">", "Próximo"}, {">|", "Último"}, {"+", "Inserir"},
        {"-", "Excluir"},   {"Editar", ""},    {"Gravar", ""},   {"Cancelar", ""}, {"Atualizar", ""},
    };
    for (const auto& [caption, hint] : captions) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setToolTip(QString::fromUtf8(*hint ? hint : caption));
        b->setMinimumSize(56, 44);
        b->setAutoDefault(false);
        // A click leaves the keyboard focus in the field being edited.
        b->setFocusPolicy(Qt::NoFocus);
        const auto which = static_cast<Button>(buttons_.size());
        connect(b, &QPushButton::clicked, this, [this, which] { run(which); });
        const int n = static_cast<int>(buttons_.size());
        // Five to a row: button 7 lands in row 1, column 2.
        layout->addWidget(b, n / 5, n % 5);
        buttons_.push_back(b);
    }
    updateButtons();
}

// setDataset also updates the buttons, which still exist here: as children they are deleted later,
// by the base class.
DatasetNavigator::~DatasetNavigator() { setDataset(nullptr); }

void DatasetNavigator::setDataset(Dataset* dataset) {
    if (dataset_ && token_) dataset_->removeListener(token_);
    dataset_ = dataset;
    token_ = dataset_ ? dataset_->addListener([this](Dataset&, Dataset::Event) { updateButtons(); }) : 0;
    updateButtons();
}

void DatasetNavigator::run(Button button) {
    if (!dataset_ || !dataset_->isOpen()) return;
    Dataset& d = *dataset_;
    switch (button) {
        case First:
            datasetAction([&] { d.first(); });
            break;
        case Prior:
            datasetAction([&] { d.prior(); });
            break;
        case Next:
            datasetAction([&] { d.next(); });
            break;
        case Last:
            datasetAction([&] { d.last(); });
            break;
        case Insert:
            datasetAction([&] { d.append(); });
            break;
        case Delete:
            if (d.isEmpty() || !dialogs::confirm(QStringLiteral("Excluir registro?"))) return;
            datasetAction([&] {
                // A row still being inserted is not stored yet, so cancelling is enough. Otherwise
                // pending edits are dropped first and the stored row is then removed.
                if (d.state() == Dataset::State::Insert)
                    d.cancel();
                else {
                    d.cancel();
                    d.remove();
                }
            });
            break;
        case Edit:
            datasetAction([&] { d.edit(); });
            break;
        case Post:
            datasetAction([&] { d.post(); });
            break;
        case Cancel:
            datasetAction([&] { d.cancel(); });
            break;
        case Refresh:
            datasetAction([&] { d.requery(); });
            break;
    }
    // Also needed after a failed action, which may have raised no event.
    updateButtons();
}

void DatasetNavigator::updateButtons() {
    const bool open = dataset_ && dataset_->isOpen();
    const bool editing = open && dataset_->isEditing();
    const bool rows = open && !dataset_->isEmpty();
    // Moving, editing and refreshing wait until a pending change is posted or cancelled.
    for (Button b : {First, Prior, Next, Last}) buttons_[b]->setEnabled(rows && !editing);
    buttons_[Insert]->setEnabled(open);
    buttons_[Delete]->setEnabled(rows);
    buttons_[Edit]->setEnabled(rows && !editing);
    buttons_[Post]->setEnabled(editing);
    buttons_[Cancel]->setEnabled(editing);
    buttons_[Refresh]->setEnabled(open && !editing);
}

DatasetEdits::DatasetEdits(QObject* parent) : QObject(parent) {}

DatasetEdits::~DatasetEdits() { setDataset(nullptr); }

void DatasetEdits::bind(QLineEdit* edit, const QString& field) {
    bindings_.push_back({edit, field});
    // textEdited fires for typing but not for setText, so a refresh is not written back to the
    // dataset.
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) { edited(field, text); });
    refresh();
}

void DatasetEdits::setDataset(Dataset* dataset) {
    if (dataset_ && token_) dataset_->removeListener(token_);
    dataset_ = dataset;
    token_ = 0;
    if (dataset_)
        token_ = dataset_->addListener([this](Dataset&, Dataset::Event e) {
            if (e != Dataset::Event::StateChanged) refresh();
        });
    refresh();
}

void DatasetEdits::refresh() {
    // edited() sets the flag too, so the events of its own change do not rewrite the line being
    // typed in.
    if (showing_) return;
    showing_ = true;
    // The first row inserted into an empty dataset counts as a row while it is edited.
    const bool rows = dataset_ && dataset_->isOpen() && (!dataset_->isEmpty() || dataset_->isEditing());
    for (const Binding& b : bindings_) {
        if (!b.edit) continue;
        QString text;
        if (rows && dataset_->hasField(b.field)) text = dataset_->field(b.field).asString();
        // setText moves the cursor to the end, so an unchanged text is left alone.
        if (b.edit->text() != text) b.edit->setText(text);
        b.edit->setEnabled(dataset_ && dataset_->isOpen());
    }
    showing_ = false;
}

void DatasetEdits::edited(const QString& field, const QString& text) {
    if (!dataset_ || !dataset_->isOpen()) return;
    showing_ = true;
    const bool ok = datasetAction([&] {
        dataset_->edit();
        dataset_->field(field).setString(text);
    });
    showing_ = false;
    // Puts the dataset's value back after a refusal; it has to follow the clearing of showing_, or
    // refresh() would return at once.
    if (!ok) refresh();
}

}  // namespace zv
