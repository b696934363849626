// SPDX-License-Identifier: MIT
#pragma once

// Runs one of the system's programs (parlon, parlon-service) as a user would, for a test.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// How a run ended: its exit status (-1 when it crashed, was killed or never started) and what
// it wrote.
struct ProgramRun
{
    int status = -1;
    QString out;
    QString err;
};

// Runs $PARLON_BIN/program with args in env, input on its standard input (then closed). A run
// that takes more than a minute is killed. prepare may change how the process is set up
// before it starts (its standard output taken to a file, say).
inline ProgramRun runProgram(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                             const QByteArray &input = {}, const std::function<void(QProcess &)> &prepare = {})
{
    QProcess process;
    process.setProcessEnvironment(env);
    if (prepare)
        prepare(process);
    process.start(qEnvironmentVariable("PARLON_BIN") + u'/' + program, args);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}
