/*
 * Declares low(), whose int result is computed from high().
 */
#pragma once

int low();
