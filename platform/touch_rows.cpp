/*
 * Gives a combo box an item delegate that sets a minimum row height.
 */
#include "platform/touch_rows.h"

#include <QAbstractItemView>
#include <algorithm>
#include <QComboBox>
#include <QStyledItemDelegate>

namespace zv {

namespace {

class TouchRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // A 19 px row becomes 44, while a 50 px row stays 50.
        s.setHeight(std::max(s.height(), kTouchRowHeight));
        return s;
    }
};

}  // namespace

void touchRows(QComboBox* box) {
    if (!box) return;
    // setItemDelegate does not take ownership, so the box is made the parent.
    box->setItemDelegate(new TouchRowDelegate(box));
}

}  // namespace zv
