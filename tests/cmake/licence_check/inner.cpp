// Returns the constant 1, from which main() computes exit status 0.
int inner() {
    return 1;
}
