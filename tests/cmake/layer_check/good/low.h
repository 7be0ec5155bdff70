/*
 * Declares low(), a function without parameters that returns an int.
 */
#pragma once

int low();
