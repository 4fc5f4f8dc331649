#include "platform/empty_field.h"

#include <QLineEdit>

namespace zv {

void emptyField(QLineEdit* field) {
    // setText() starts the field's undo history afresh; clear() adds to it.
    if (field) field->setText(QString());
}

}  // namespace zv
