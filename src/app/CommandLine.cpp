/*
 * Turns the argument list into one action or one error text, all within the constructor. It
 * declares the options, parses, then runs its checks in order, and the first that fails stores its
 * message and returns. Callers have to look at error() before action(), because a rejected command
 * line can still carry the default tray action. The parser is kept as a member so that helpText()
 * can list the same options later.
 */
#include "CommandLine.h"

CommandLine::CommandLine(const QStringList& arguments) {
    parser_.setApplicationDescription(
        tr("Shows every process listening on a local TCP port in the tray, and ends it on demand.\n"
           "Without options it starts in the tray; started again, it opens the running one's panel."));
    // Not Qt's own help and version options: those add --help-all for Qt's options, which a program
    // started from a terminal before any Qt application exists does not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  tr("Show this help, then exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     tr("Show the version, then exit."));
    const QCommandLineOption list(QStringLiteral("list"),
                                  tr("Print the listening ports as a table, then exit."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  tr("With --list: print them as JSON, one object per row."));
    // The third argument names a value, which makes this the one option that takes one: --snapshot
    // out.png.
    const QCommandLineOption snapshot(QStringLiteral("snapshot"),
                                      tr("Draw the panel into a PNG file, then exit."),
                                      tr("file", "the value of --snapshot in the help"));
    parser_.addOptions({help, version, list, json, snapshot});

    // parse() only reports failure, where process() would print and end the program itself.
    // Unknown options and a --snapshot with nothing after it end here.
    if (!parser_.parse(arguments)) {
        error_ = parser_.errorText();
        return;
    }
    if (!parser_.positionalArguments().isEmpty()) {
        error_ = tr("Unexpected argument '%1'.").arg(parser_.positionalArguments().first());
        return;
    }
    json_ = parser_.isSet(json);
    const bool helpAsked = parser_.isSet(help);
    // --json is left out since it only modifies --list: --list --json counts 1, --list --help
    // counts 2 and is refused, and 0 leaves the tray action.
    const int commands = int(helpAsked) + int(parser_.isSet(version)) + int(parser_.isSet(list)) +
                         int(parser_.isSet(snapshot));
    if (commands > 1) {
        error_ = tr("Choose one of --help, --version, --list and --snapshot.");
        return;
    }
    if (json_ && !parser_.isSet(list)) {
        error_ = tr("--json goes with --list.");
        return;
    }
    if (helpAsked)
        action_ = Action::help;
    else if (parser_.isSet(version))
        action_ = Action::version;
    else if (parser_.isSet(list))
        action_ = Action::list;
    else if (parser_.isSet(snapshot)) {
        action_ = Action::snapshot;
        // --snapshot= parses with an empty value, so that case is caught here, with the action
        // already set beside the error.
        snapshotFile_ = parser_.value(snapshot);
        if (snapshotFile_.isEmpty()) error_ = tr("--snapshot needs the name of a file.");
    }
}

QString CommandLine::helpText() const {
    return parser_.helpText() + u'\n' +
           tr("Environment, for --snapshot:\n"
              "  TIDEWELL_SNAPSHOT=<file>           Draw the panel into a PNG file, as --snapshot does.\n"
              "  TIDEWELL_SNAPSHOT_DEMO=1           Draw made-up ports instead of this machine's.\n"
              "  TIDEWELL_SNAPSHOT_APPEARANCE=dark  Draw the dark look (else the light one).\n"
              "  TIDEWELL_SNAPSHOT_SCALE=<factor>   Draw at this size (2: twice the size).\n"
              "  TIDEWELL_SNAPSHOT_GLASS=1          Draw the count badge's glass look.\n");
}
