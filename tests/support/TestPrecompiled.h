// What nearly every test program includes, parsed once per kind of test
// program instead of once per program: QtTest pulls in all of QtCore.
#pragma once

#include <QtTest>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
