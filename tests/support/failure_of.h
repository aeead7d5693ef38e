#ifndef FSDPACK_TESTS_SUPPORT_FAILURE_OF_H_
#define FSDPACK_TESTS_SUPPORT_FAILURE_OF_H_

#include <gtest/gtest.h>

#include "platform/failure.h"

// The Failure that `action` throws; a test failure, and an empty Failure,
// when it throws none.
template <typename Action>
Failure FailureOf(Action action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure;
  }
  ADD_FAILURE() << "no failure";
  return {};
}

#endif  // FSDPACK_TESTS_SUPPORT_FAILURE_OF_H_
