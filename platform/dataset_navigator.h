// The data navigator of the small editing screens: a row of buttons over a
// dataset (first, prior, next, last, new row, delete, edit, save, cancel,
// refresh), and line edits that show and edit fields of the dataset's
// current row. Typing in a bound edit puts the dataset in edit; the row
// reaches the database when it is saved ("Gravar") or when another row is
// chosen. Database errors are shown through the dialog service.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QPushButton;

namespace zv {

class Dataset;

class DatasetNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

    explicit DatasetNavigator(QWidget* parent = nullptr);
    ~DatasetNavigator() override;

    // The dataset driven (not owned); nullptr detaches.
    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return dataset_; }

    // Runs a button's action (as a click does).
    void run(Button button);
    QPushButton* button(Button button) const { return buttons_.at(button); }

private:
    void updateButtons();

    Dataset* dataset_ = nullptr;
    int token_ = 0;
    std::vector<QPushButton*> buttons_;
};

// Line edits bound to fields of a dataset's current row.
class DatasetEdits : public QObject {
    Q_OBJECT
public:
    explicit DatasetEdits(QObject* parent = nullptr);
    ~DatasetEdits() override;

    void bind(QLineEdit* edit, const QString& field);
    void setDataset(Dataset* dataset);
    // Shows the current row's values again.
    void refresh();

private:
    void edited(const QString& field, const QString& text);

    struct Binding {
        QPointer<QLineEdit> edit;
        QString field;
    };
    std::vector<Binding> bindings_;
    Dataset* dataset_ = nullptr;
    int token_ = 0;
    bool showing_ = false;
};

// Runs `action` on the dataset; a database error is shown and false returned.
bool datasetAction(const std::function<void()>& action);

}  // namespace zv
