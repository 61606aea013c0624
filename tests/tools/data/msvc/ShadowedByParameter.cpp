// A constructor parameter that hides the member it sets (C4458).
class Counter {
  public:
    explicit Counter(int count) : count(count) {}
    int Count() const { return count; }

  private:
    int count;
};
int Start() {
    return Counter(1).Count();
}
