#pragma once

#include <QString>

#include <optional>

namespace quorvel {

// The desktop's general pasteboard (the clipboard), as the tools use it: plain text in and out.
class MacPasteboardAccessing {
public:
    virtual ~MacPasteboardAccessing() = default;

    // Empties the pasteboard, then puts the text on it; true when the text reads back. After a
    // refusal the pasteboard is empty.
    virtual bool writeString(const QString& text) = 0;
    // The same for a secret, marked so that clipboard managers keep no copy of it. A pasteboard
    // without such a mark takes it as any text.
    virtual bool writeSecretString(const QString& text) { return writeString(text); }
    // The pasteboard's plain text; nothing when it holds none.
    virtual std::optional<QString> readString() const = 0;
    virtual void clear() = 0;
};

// The application's clipboard (QClipboard). Main thread only; without a GUI application it holds
// nothing and takes nothing.
class GeneralMacPasteboard final : public MacPasteboardAccessing {
public:
    bool writeString(const QString& text) override;
    // Carries "x-kde-passwordManagerHint: secret" beside the text.
    bool writeSecretString(const QString& text) override;
    std::optional<QString> readString() const override;
    void clear() override;

private:
    bool put(const QString& text, bool isSecret);
};

} // namespace quorvel
