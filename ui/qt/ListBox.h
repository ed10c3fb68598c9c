// ListBox.h: what the directory and the file list share as lists, over the
// item view each is built on: only the left mouse button selects (another
// button neither moves the highlight nor chooses), the list shows a focus
// frame while it holds the focus, and a name too long for the list shows
// whole in a tooltip.
#pragma once

#include <algorithm>

#include <QAbstractItemDelegate>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QToolTip>

#include "ui/qt/FocusFrame.h"

namespace quilmo {

template <typename View>
class ListBox : public View {
  public:
    using View::View;

    // Whether the row's text is cut, by the row's width or by the list's
    // right edge, so that part of it is not seen.
    bool IsTextCut(const QModelIndex& index) const {
        QAbstractItemDelegate* delegate = this->itemDelegateForIndex(index);
        if (!index.isValid() || delegate == nullptr) {
            return false;
        }
        QStyleOptionViewItem option;
        this->initViewItemOption(&option);
        option.rect = this->visualRect(index);
        const int needed = delegate->sizeHint(option, index).width();
        const int shown =
            std::min(option.rect.right(), this->viewport()->width() - 1) - option.rect.left() + 1;
        return needed > shown;
    }

  protected:
    // Where the rows stood in view before they are shown afresh.
    struct Place {
        int top = 0;          // the vertical scroll bar's value
        int currentRow = -1;  // when it was in view, else -1
    };
    Place PlaceInView() const {
        const QModelIndex current = this->currentIndex();
        const bool seen =
            current.isValid() && this->viewport()->rect().intersects(this->visualRect(current));
        return Place{this->verticalScrollBar()->value(), seen ? current.row() : -1};
    }
    // After the rows were shown afresh: the current row, seen before and now
    // at `currentRow`, where it was seen; else the rows in view as far down
    // the list as before.
    void KeepInView(const Place& place, int currentRow) {
        this->executeDelayedItemsLayout();
        int top = place.top;
        if (place.currentRow >= 0 && currentRow >= 0) {
            const int step = this->verticalScrollMode() == QAbstractItemView::ScrollPerItem
                                 ? 1
                                 : std::max(1, this->sizeHintForRow(currentRow));
            top += (currentRow - place.currentRow) * step;
        }
        this->verticalScrollBar()->setValue(top);
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            event->accept();
            return;
        }
        View::mousePressEvent(event);
    }
    // A drag with another button held, or its release, selects nothing either.
    void mouseMoveEvent(QMouseEvent* event) override {
        if ((event->buttons() & Qt::LeftButton) == 0) {
            event->accept();
            return;
        }
        View::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            event->accept();
            return;
        }
        View::mouseReleaseEvent(event);
    }
    void paintEvent(QPaintEvent* event) override {
        View::paintEvent(event);
        QPainter painter(this->viewport());
        DrawFocusFrame(painter, *this, this->viewport()->rect());
    }
    // Scrolling moves the pixels already painted, and with them the focus
    // frame at the viewport's edges into the rows, while only the rows that
    // come into view are painted; the whole viewport is painted again instead,
    // the frame only at its edges. A list shows a few rows, so that costs
    // little.
    void scrollContentsBy(int dx, int dy) override {
        View::scrollContentsBy(dx, dy);
        this->viewport()->update();
    }
    // A name cut at the edge shows whole in a tooltip at its row; one seen
    // whole shows none.
    bool viewportEvent(QEvent* event) override {
        if (event->type() != QEvent::ToolTip) {
            return View::viewportEvent(event);
        }
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = this->indexAt(help->pos());
        if (IsTextCut(index)) {
            QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(),
                               this->viewport(), this->visualRect(index));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
};

}  // namespace quilmo
