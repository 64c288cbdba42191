// The baseline for the benchmarks: a program that does nothing.
int main() {
    return 0;
}
