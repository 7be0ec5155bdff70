// Exits with inner() minus one, so 1 from inner() means success.
int inner();
int main() {
    return inner() - 1;
}
