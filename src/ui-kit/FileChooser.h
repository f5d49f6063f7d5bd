#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QFileDialog;
class QWidget;

namespace quorvel::FileChooser {

enum class Purpose { openOne, openMany, save };

// The program's file chooser: titled with the action it serves ("Import from Computer", "Export"),
// opened in the folder last chosen from in this session (the home folder at first, never the
// process's working folder), and wide enough for its name, size, type and date columns.
// Made, not shown: run() shows it.
std::unique_ptr<QFileDialog> make(QWidget* parent, const QString& title, Purpose purpose,
                                  const QString& nameFilter = QString(), const QString& suggestedName = QString());

// Shows the chooser modally. The chosen paths, none when it is cancelled.
QStringList run(QFileDialog& dialog);

// Where the next chooser opens: the folder of the last choice made in this session, the home folder
// at first.
QString startFolder();

// Opens a chooser made elsewhere (the install chooser, one that opens its own kind of folder) where
// the program's choosers open, and makes the folder of what is chosen in it where the next one
// opens. make() does it for its own.
void openWhereTheLastChoiceWas(QFileDialog& dialog);

// Makes a screen reader read the parts of Qt's own chooser: its pickers named by the labels beside
// them (Qt leaves them unnamed), and its lists and the file table with a row read as focused only
// while it has the keyboard, and a view heard of only while it shows. Every chooser of the program
// gets it once shown, whoever made it (the app-wide reading of the controls calls it); nothing to do
// where the dialog is the system's. Idempotent.
void readDialogParts(QFileDialog& dialog);

} // namespace quorvel::FileChooser
