#pragma once

#include "platform/CommPortDriver.h"

#include <QByteArray>
#include <vector>

namespace veltora::test {

// An in-memory serial line: it connects at once, keeps what is sent and answers one request
// with a set reply, byte by byte, until the reply runs out (the input time-out, at no cost).
// Unplugged, it is a device that has gone: the next call fails and closes the line, and it
// cannot be connected until it is plugged in again.
class EmulatedSerialLine final : public TCommPortDriver {
public:
    bool connectable = true;
    bool unplugged = false;
    // Why a line that is not connectable refuses (an unplugged one is missing).
    ComPortRefusal refused =
        ComPortRefusal::Of(ComPortRefusal::Cause::Held, QStringLiteral("/dev/ttyEMU0"));
    bool record = true; // keep every send in `sent`
    QByteArray request;
    QByteArray reply;
    std::vector<QByteArray> sent;

    void SetComPort(TComPortNumber port) override { port_ = port; }
    TComPortNumber ComPort() const override { return port_; }
    int InputTimeout() const override { return 200; }
    int OutputTimeout() const override { return 500; }
    bool Connect() override {
        lost_ = false;
        return connected_ = connectable && !unplugged;
    }
    ComPortRefusal Refusal() const override {
        if (connected_) {
            return {};
        }
        return unplugged ? ComPortRefusal::Of(ComPortRefusal::Cause::Missing, refused.device)
                         : refused;
    }
    void Disconnect() override {
        connected_ = false;
        lost_ = false;
    }
    bool Connected() const override { return connected_; }
    bool Lost() const override { return lost_; }
    bool SendData(const QByteArray& bytes) override {
        // A send on a closed line is kept too, so that a test sees it; an unplugged line takes
        // nothing.
        if (record && !unplugged) {
            sent.push_back(bytes);
        }
        if (!request.isEmpty() && bytes == request) {
            pending_ = reply;
            next_ = 0;
        }
        return Alive();
    }
    bool ReadByte(char& byte) override {
        if (!Alive() || next_ >= pending_.size()) {
            return false;
        }
        byte = pending_[next_++];
        return true;
    }
    QByteArray ReadAnswer(int maxBytes, int /*limitMs: the answer comes at once*/) override {
        QByteArray answer;
        char byte = 0;
        while (answer.size() < maxBytes && ReadByte(byte)) {
            answer.append(byte);
        }
        return answer;
    }
    void PurgeRx() override {
        if (Alive()) {
            next_ = pending_.size();
        }
    }
    void RaiseDTR() override { Alive(); }
    void RaiseRTS() override { Alive(); }

private:
    // False while the line is not connected; a call on a connected line that is unplugged
    // closes it.
    bool Alive() {
        if (connected_ && unplugged) {
            connected_ = false;
            lost_ = true;
        }
        return connected_;
    }

    TComPortNumber port_ = pnCOM1;
    bool connected_ = false;
    bool lost_ = false;
    QByteArray pending_;
    qsizetype next_ = 0;
};

} // namespace veltora::test
