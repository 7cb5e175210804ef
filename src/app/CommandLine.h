#pragma once

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <optional>

// What the program was asked to do on its command line. Read before any application object exists,
// because the answer decides which kind is needed: none of the terminal's commands needs a display.
// Its texts are in the session's language only when read again once the translations are installed.
class CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    enum class Action { tray, help, version, list, snapshot };

    explicit CommandLine(const QStringList& arguments);

    Action action() const { return action_; }
    bool json() const { return json_; }
    const QString& snapshotFile() const { return snapshotFile_; }
    // Why the arguments make no command; the program says so and exits with status 2.
    const std::optional<QString>& error() const { return error_; }

    // The usage text; needs the application object, whose first argument names the program in it.
    // The options, then the variables a snapshot reads.
    QString helpText() const;

private:
    QCommandLineParser parser_;
    Action action_ = Action::tray;
    bool json_ = false;
    QString snapshotFile_;
    std::optional<QString> error_;
};
