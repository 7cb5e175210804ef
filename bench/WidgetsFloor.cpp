// The least a Qt Widgets program pays to draw a panel into a picture: start, lay out a few lines of
// text, render them and write the PNG. bench/snapshot-cost.py runs it beside a snapshot and ss, so that
// a snapshot's cost can be told apart from what the toolkit costs before the program does anything.
//   tidewell_widgets_floor FILE.png
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    QWidget panel;
    auto* lines = new QVBoxLayout(&panel);
    lines->addWidget(new QLabel(QStringLiteral("Ports")));
    for (int port : {3000, 5432, 6379, 8080, 9000})
        lines->addWidget(new QLabel(QStringLiteral("python3    main · PID 4242    %1    HTTP").arg(port)));
    panel.resize(440, 294);
    return panel.grab().toImage().save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
