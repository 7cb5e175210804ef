#pragma once

#include <QAnimationDriver>
#include <QTimer>

// Drives every animation of the program at a fixed number of frames a second instead of Qt's sixty.
// The panel's animations are short slides and fades of a row; on X11 each frame costs a round trip to
// the window system, and under churn they were most of what an open panel drew.
class FramePace : public QAnimationDriver {
public:
    explicit FramePace(int framesPerSecond, QObject* parent = nullptr);

protected:
    void start() override;
    void stop() override;

private:
    QTimer tick_;
};
