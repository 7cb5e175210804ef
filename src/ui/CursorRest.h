#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

class QWidget;

// Stops a text field's cursor blinking after a while without input, as desktops do (GNOME's
// cursor-blink-timeout): a panel left open on the desktop otherwise repaints twice a second for nothing.
// The cursor stays drawn; a key, a click or the field taking focus again starts the blinking again.
// The flash time is the application's, so the rest applies to every field at once.
class CursorRest : public QObject {
public:
    explicit CursorRest(QWidget* field, std::chrono::milliseconds after = std::chrono::seconds(10));
    ~CursorRest() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wake();

    QTimer rest_;
    int flashTime_; // the desktop's, restored whenever the field is used
};
