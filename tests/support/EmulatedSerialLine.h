#pragma once

#include "platform/CommPortDriver.h"

#include <QByteArray>
#include <vector>

namespace veltora::test {

// An in-memory serial line: it connects at once, keeps what is sent and answers one request
// with a set reply, byte by byte, until the reply runs out (the input time-out, at no cost).
class EmulatedSerialLine final : public TCommPortDriver {
public:
    bool connectable = true;
    bool record = true; // keep every send in `sent`
    QByteArray request;
    QByteArray reply;
    std::vector<QByteArray> sent;

    void SetComPort(TComPortNumber port) override { port_ = port; }
    TComPortNumber ComPort() const override { return port_; }
    int InputTimeout() const override { return 200; }
    int OutputTimeout() const override { return 500; }
    bool Connect() override { return connected_ = connectable; }
    void Disconnect() override { connected_ = false; }
    bool Connected() const override { return connected_; }
    bool SendData(const QByteArray& bytes) override {
        if (record) {
            sent.push_back(bytes);
        }
        if (!request.isEmpty() && bytes == request) {
            pending_ = reply;
            next_ = 0;
        }
        return connected_;
    }
    bool ReadByte(char& byte) override {
        if (next_ >= pending_.size()) {
            return false;
        }
        byte = pending_[next_++];
        return true;
    }
    void PurgeRx() override { next_ = pending_.size(); }
    void RaiseDTR() override {}
    void RaiseRTS() override {}

private:
    TComPortNumber port_ = pnCOM1;
    bool connected_ = false;
    QByteArray pending_;
    qsizetype next_ = 0;
};

} // namespace veltora::test
