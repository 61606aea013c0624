// A member that hides one of its base class.
struct Base {
    int size = 0;
};
struct Derived : Base {
    int size = 1;
};
int Size() {
    return Derived().size;
}
