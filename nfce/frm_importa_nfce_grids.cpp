#include "nfce/frm_importa_nfce_grids.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStyle>
#include <QTableView>
#include <QToolTip>

#include <algorithm>

#include "platform/plain_text.h"

namespace zv {

namespace {

// The whole text of a cut cell as its tip.
class DicaDaCelula : public QObject {
public:
    explicit DicaDaCelula(QTableView* grade) : QObject(grade), grade_(grade) {}

protected:
    bool eventFilter(QObject*, QEvent* evento) override {
        if (evento->type() != QEvent::ToolTip) return false;
        const auto* e = static_cast<QHelpEvent*>(evento);
        const QModelIndex i = grade_->indexAt(e->pos());
        const QString texto = i.isValid() ? i.data(Qt::DisplayRole).toString() : QString();
        if (texto.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(e->globalPos(), zv::plainToolTip(texto), grade_);
        return true;
    }

private:
    QTableView* grade_;
};

}  // namespace

void ajustarColunasEmissao(QTableView& grade, const std::vector<QString>& amostras,
                           std::initializer_list<int> esticadas) {
    QAbstractItemModel* modelo = grade.model();
    if (!modelo) return;
    QHeaderView* h = grade.horizontalHeader();
    // Measured in the fonts the window's style sheet gives the grid.
    grade.ensurePolished();
    h->ensurePolished();
    const QFontMetrics texto(grade.font());
    const QFontMetrics titulo(h->font());
    // The cell's own margins, the grid line and some air.
    const int margem = 2 * (grade.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grade) + 1) + 16;
    h->setStretchLastSection(false);
    h->setMinimumSectionSize(40);
    for (int c = 0; c < modelo->columnCount(); ++c) {
        if (std::find(esticadas.begin(), esticadas.end(), c) != esticadas.end()) {
            h->setSectionResizeMode(c, QHeaderView::Stretch);
            continue;
        }
        int largura = 0;
        for (const QString& linha : modelo->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().split(u'\n'))
            largura = std::max(largura, titulo.horizontalAdvance(linha));
        if (c < static_cast<int>(amostras.size()))
            largura = std::max(largura, texto.horizontalAdvance(amostras[static_cast<size_t>(c)]));
        h->setSectionResizeMode(c, QHeaderView::Fixed);
        h->resizeSection(c, largura + margem);
    }
    grade.setTextElideMode(Qt::ElideRight);
    grade.setWordWrap(false);
    grade.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView* v = grade.verticalHeader();
    v->setSectionResizeMode(QHeaderView::Fixed);
    // Two lines whole, with the cell's own margins and the grid line.
    v->setDefaultSectionSize(2 * texto.lineSpacing() + 6);
    grade.viewport()->installEventFilter(new DicaDaCelula(&grade));
}

}  // namespace zv
