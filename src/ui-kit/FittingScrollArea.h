#pragma once

#include <QScrollArea>

namespace quorvel {

// A scroll area in a window that is as high as its content where the screen has the room: it asks
// for all of its content's height at the width it is given, and scrolls what the window cannot give
// it. It never scrolls sideways: it is at least as wide as its content's least width. The content is
// resized with the area. It takes no Tab stop of its own, except where its content is cut and has no
// control to take the keyboard (an alert's long text): then it does, named by its text where the
// content is a label, and the arrow and page keys scroll it; the application's style puts its focus
// ring round it, with room between, where a ring along its edge would touch the text's letters.
class FittingScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit FittingScrollArea(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void takeKeyboardWhereCut();
};

} // namespace quorvel
