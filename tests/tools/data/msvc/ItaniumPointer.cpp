// Compiles for the Itanium ABI only: a pointer to a member function has two
// words there and one on Microsoft's.
struct Object {
    virtual void Operation();
};
static_assert(sizeof(&Object::Operation) == 2 * sizeof(void*), "two words");
