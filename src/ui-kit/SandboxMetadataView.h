#pragma once

#include "simulator/SandboxItem.h"

#include <QDateTime>
#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

namespace quorvel {

// A text of at most two lines that, when longer, keeps its beginning and its end and is cut in
// the middle.
class MiddleTruncatedLabel : public QLabel {
    Q_OBJECT
public:
    explicit MiddleTruncatedLabel(const QString& text, QWidget* parent = nullptr);
    const QString& fullText() const { return m_fullText; }
    // The text as shown at a width: up to two lines joined by "\n".
    QString shownText(int width) const;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_fullText;
};

// The details of the selected item: its icon and name, then its kind, size, date and path.
// Reads only the item it is given.
class SandboxMetadataView : public QWidget {
    Q_OBJECT
public:
    explicit SandboxMetadataView(const SandboxItem& item, QWidget* parent = nullptr);

    const SandboxItem& item() const { return m_item; }
    QString symbolName() const;
    // The symbol of an item of a kind, here and in the browser's rows.
    static QString symbolName(SandboxItemKind kind);
    QString kindText() const;
    // The labelled lines in their order: Kind, Size, Modified, Path, absent ones left out.
    QList<std::pair<QString, QString>> lines() const;

    // Medium date and short time in the user's locale.
    static QString formattedDate(const QDateTime& date);

private:
    SandboxItem m_item;
};

} // namespace quorvel
