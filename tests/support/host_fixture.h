// A configuration and a drive registered through the stand-in host, for tests that call the
// agent's functions directly.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "capture/config.h"
#include "capture/drive_timing.h"
#include "host/standin_host.h"

struct HostFixture {
  standin::HostConfig hostConfig;
  standin::HostDrive hostDrive;
  standin::HostEventLog eventLog;
  trelvane::DriveContext context;
  histogram::HistogramConfig* config = nullptr;
  histogram::DriveTiming* drive = nullptr;

  HostFixture() {
    context.eventLog = &eventLog;
    EXPECT_EQ(histogram::registerConfig(&hostConfig), 0);
    config = static_cast<histogram::HistogramConfig*>(hostConfig.configData());
    EXPECT_EQ(histogram::registerDrive(&hostDrive), 0);
    drive = static_cast<histogram::DriveTiming*>(hostDrive.driveData());
  }
  ~HostFixture() {
    histogram::releaseDrive(drive);
    histogram::releaseConfig(config);
  }

  void set(const std::string& option, const std::string& value) {
    ASSERT_EQ(hostConfig.setOption(option, value), "");
  }

  // Completes one command as the host would: variables first, then the callback.
  int complete(unsigned long long opCount, unsigned long long ticks, bool isRead, unsigned status = 0) {
    hostDrive.variable("LastStatusByte") = status;
    hostDrive.variable("ReadDataIsValid") = isRead ? 1u : 0u;
    context.opCount = opCount;
    context.commandTicks = ticks;
    return histogram::onCommandComplete(&context, config, drive);
  }
};
