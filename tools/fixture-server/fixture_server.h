// SPDX-FileCopyrightText: 2026-2027 The Quillora developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <memory>

class Catalogue;
class QTcpSocket;
struct Answer;

// Serves the sample catalogue on 127.0.0.1 the way the LibriVox catalogue service and the Internet
// Archive answer, so the app can be run, tested and pictured without internet. HTTP/1.1 with
// keep-alive, HEAD and single byte ranges (players seek in audio by asking for a range).
//
// Covers are drawn with QPainter, so a QGuiApplication must exist before the server is made.
class FixtureServer : public QObject {
    Q_OBJECT
public:
    struct Options {
        int extraBooks = 0; // generated Spanish books added to the title listing and the search
    };

    explicit FixtureServer(QObject* parent = nullptr);
    explicit FixtureServer(Options options, QObject* parent = nullptr);
    ~FixtureServer() override;

    // Listens on 127.0.0.1 (`port` 0 picks a free one). False, with errorString(), when it cannot.
    bool start(quint16 port = 0);
    QUrl baseUrl() const; // http://127.0.0.1:<port>
    QString errorString() const { return m_server.errorString(); }

    // Connections accepted so far; a client that reuses its connection adds one for many requests.
    int connectionCount() const { return m_connections; }
    int sampleCount() const;

private:
    struct Request;

    void serve(QTcpSocket* socket);
    void handleInput(QTcpSocket* socket);
    Answer route(const Request& request) const;
    void reply(QTcpSocket* socket, const Request& request, const Answer& answer, bool keepAlive);

    QTcpServer m_server;
    std::unique_ptr<Catalogue> m_catalogue;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    int m_connections = 0;
};
