#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Writes an executable shell script at `path` (the "#!/bin/sh" line is added) and returns the path;
// empty when it could not be written.
inline QString writeScript(const QString& path, const QByteArray& body,
                           const QByteArray& interpreter = "/bin/sh") {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    file.write("#!" + interpreter + "\n" + body + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}
