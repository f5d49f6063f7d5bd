#include "ui-kit/LongWordBreaks.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QVariant>

namespace quorvel {
namespace {

// The text as written and as the label shows it broken, and the name given for it: a text set
// anew is told from ours by them.
const char* const writtenProperty = "quorvelWrittenText";
const char* const brokenProperty = "quorvelBrokenText";
const char* const nameProperty = "quorvelWrittenName";

bool isRich(const QLabel& label, const QString& text)
{
    return label.textFormat() == Qt::RichText || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
}

QString plain(const QLabel& label, const QString& text)
{
    return isRich(label, text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

QString withBreaks(const QString& written, bool rich, const QFontMetrics& metrics, int room)
{
    QString broken;
    QString word;
    const auto endWord = [&] {
        if (metrics.horizontalAdvance(word) <= room) {
            broken += word;
            word.clear();
            return;
        }
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
        qsizetype from = 0;
        while (from < word.size()) {
            qsizetype to = word.size();
            // An entity is at most a few letters long ("&amp;", "&#x200B;").
            const qsizetype semicolon = rich && word.at(from) == u'&' ? word.indexOf(u';', from) : -1;
            if (semicolon > from && semicolon - from <= 10) {
                to = semicolon + 1;
            } else {
                graphemes.setPosition(from);
                if (graphemes.toNextBoundary() > from)
                    to = graphemes.position();
            }
            broken += word.mid(from, to - from);
            if (to < word.size())
                broken += QChar(0x200B);
            from = to;
        }
        word.clear();
    };
    for (qsizetype at = 0; at < written.size(); ++at) {
        const QChar c = written.at(at);
        if (rich && c == u'<') {
            endWord();
            const qsizetype close = written.indexOf(u'>', at);
            const qsizetype end = close < 0 ? written.size() : close + 1;
            broken += written.mid(at, end - at);
            at = end - 1;
        } else if (c.isSpace()) {
            endWord();
            broken += c;
        } else {
            word += c;
        }
    }
    endWord();
    return broken;
}

} // namespace

void breakLongWords(QLabel* label, int room)
{
    const QString shown = label->text();
    const bool ours = label->property(brokenProperty).toString() == shown;
    const QString written = ours ? label->property(writtenProperty).toString() : shown;
    const QString broken = withBreaks(written, isRich(*label, written), QFontMetrics(label->font()), room);
    // The name given for an earlier text goes with it; a name the label was given otherwise stays.
    const QString name = broken == written ? QString() : plain(*label, written);
    if (label->accessibleName().isEmpty() || label->accessibleName() == label->property(nameProperty).toString()) {
        label->setAccessibleName(name);
        label->setProperty(nameProperty, name);
    }
    label->setProperty(writtenProperty, written);
    label->setProperty(brokenProperty, broken);
    if (broken != shown)
        label->setText(broken);
}

bool givenAnotherText(const QLabel& label)
{
    return label.text() != label.property(brokenProperty).toString();
}

int widestWord(const QLabel& label)
{
    // Wrapped into a line one pixel wide, each line holds a word, or part of one where it may break.
    constexpr int tall = 1 << 24;
    return QFontMetrics(label.font())
        .boundingRect(QRect(0, 0, 1, tall), Qt::TextWordWrap, plain(label, label.text()))
        .width();
}

} // namespace quorvel
