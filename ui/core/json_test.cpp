#include "ui/core/json.hpp"
#include <gtest/gtest.h>
TEST(Json, Vide) { EXPECT_EQ(kobel::versJson(kobel::Json::array()), "[]"); }
