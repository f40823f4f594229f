// The capability layer for real, on a copy of a small executable. Needs root and a file system
// that stores file capabilities; otherwise the tests skip and say why.
#include "platform/PortAccessService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <sys/capability.h>
#include <unistd.h>

namespace veltora::test {
namespace {

// The file's capabilities in libcap's text form ("" when it has none).
std::string FileCapsText(const QString& file) {
    cap_t caps = cap_get_file(file.toLocal8Bit().constData());
    if (caps == nullptr) {
        return "";
    }
    char* text = cap_to_text(caps, nullptr);
    std::string result = text != nullptr ? text : "?";
    cap_free(text);
    cap_free(caps);
    return result;
}

bool SetFileCapsText(const QString& file, const char* text) {
    cap_t caps = cap_from_text(text);
    const bool ok = caps != nullptr && cap_set_file(file.toLocal8Bit().constData(), caps) == 0;
    cap_free(caps);
    return ok;
}

class PortAccessServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root to change file capabilities";
        }
        // The build tree first: /tmp is often a tmpfs or overlay without capability support.
        for (const QString& parent : {QStringLiteral(VELTORA_BINARY_DIR), QDir::tempPath()}) {
            auto dir = std::make_unique<QTemporaryDir>(parent + "/portaccess-XXXXXX");
            if (!dir->isValid()) {
                continue;
            }
            const QString file = dir->filePath("veltora");
            if (!QFile::copy("/bin/true", file)) {
                continue;
            }
            RawIoCapabilityService probe(file);
            const int error = probe.Create();
            if (error == 0 && probe.Delete() == 0) {
                dir_ = std::move(dir);
                executable_ = file;
                return;
            }
            lastError_ = error;
        }
        if (lastError_ == EOPNOTSUPP || lastError_ == ENOTSUP) {
            GTEST_SKIP() << "the file system refuses file capabilities here";
        }
        FAIL() << "cannot set a file capability: errno " << lastError_;
    }

    std::unique_ptr<QTemporaryDir> dir_;
    QString executable_;
    int lastError_ = 0;
};

TEST_F(PortAccessServiceTest, ManagerOpensForRoot) {
    RawIoCapabilityService service(executable_);
    EXPECT_EQ(service.OpenManager(), 0);
}

// Install, start, stop and remove, checking the state the layer reports and what the file
// really carries after each step.
TEST_F(PortAccessServiceTest, LifecycleChangesTheFileCapability) {
    RawIoCapabilityService service(executable_);
    bool running = true;
    EXPECT_NE(service.Query(&running), 0) << "a fresh copy has no capability";

    struct Step {
        const char* name;
        int (RawIoCapabilityService::*operation)();
        bool running;
        const char* fileCaps;
    };
    const Step steps[] = {
        {"create", &RawIoCapabilityService::Create, false, "cap_sys_rawio=p"},
        {"start", &RawIoCapabilityService::Start, true, "cap_sys_rawio=ep"},
        {"stop", &RawIoCapabilityService::Stop, false, "cap_sys_rawio=p"},
        {"start again", &RawIoCapabilityService::Start, true, "cap_sys_rawio=ep"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_EQ((service.*step.operation)(), 0);
        ASSERT_EQ(service.Query(&running), 0);
        EXPECT_EQ(running, step.running);
        EXPECT_EQ(FileCapsText(executable_), step.fileCaps);
    }

    ASSERT_EQ(service.Delete(), 0);
    EXPECT_NE(service.Query(&running), 0);
    EXPECT_EQ(FileCapsText(executable_), "") << "the attribute itself is gone";
}

TEST_F(PortAccessServiceTest, OperationsOnAMissingServiceFailAndChangeNothing) {
    RawIoCapabilityService service(executable_);
    EXPECT_NE(service.Start(), 0);
    EXPECT_NE(service.Stop(), 0);
    EXPECT_NE(service.Delete(), 0);
    EXPECT_EQ(FileCapsText(executable_), "");

    ASSERT_EQ(service.Create(), 0);
    EXPECT_EQ(service.Create(), EEXIST) << "a second install is refused";
    EXPECT_EQ(FileCapsText(executable_), "cap_sys_rawio=p");
}

TEST_F(PortAccessServiceTest, MissingExecutableIsNotInstalledAndCannotBeInstalled) {
    RawIoCapabilityService service(dir_->filePath("no-such-program"));
    bool running = true;
    EXPECT_NE(service.Query(&running), 0);
    EXPECT_EQ(service.Create(), ENOENT);
}

// Capabilities that the file carried before belong to someone else and survive.
TEST_F(PortAccessServiceTest, OtherCapabilitiesOfTheFileSurvive) {
    ASSERT_TRUE(SetFileCapsText(executable_, "cap_net_bind_service=p"));
    RawIoCapabilityService service(executable_);
    ASSERT_EQ(service.Create(), 0);
    EXPECT_EQ(FileCapsText(executable_), "cap_net_bind_service,cap_sys_rawio=p");
    ASSERT_EQ(service.Start(), 0); // a file has one effective bit for all its capabilities
    EXPECT_EQ(FileCapsText(executable_), "cap_net_bind_service,cap_sys_rawio=ep");
    ASSERT_EQ(service.Delete(), 0);
    EXPECT_EQ(FileCapsText(executable_), "cap_net_bind_service=ep");
}

TEST_F(PortAccessServiceTest, DeviceOpensOnlyWhileTheServiceRuns) {
    RawIoCapabilityService service(executable_);
    std::unique_ptr<PortGrant> grant;
    EXPECT_EQ(service.OpenDevice(&grant), ENODEV) << "not installed";
    ASSERT_EQ(service.Create(), 0);
    EXPECT_EQ(service.OpenDevice(&grant), ENODEV) << "installed and stopped";
    EXPECT_EQ(grant, nullptr);

    ASSERT_EQ(service.Start(), 0);
    const int error = service.OpenDevice(&grant);
    if (error != 0) {
        GTEST_SKIP() << "the kernel refuses this process the ports (errno " << error << ")";
    }
    EXPECT_NE(grant, nullptr);
    grant.reset();
}

} // namespace
} // namespace veltora::test
