// Program entry; the engine itself lives in the libraries.
int TarvelMain(int argc, char** argv);

int main(int argc, char** argv) { return TarvelMain(argc, argv); }
