// Precompiled header for the test programs, after the toolkit's header of
// their kind.
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>
