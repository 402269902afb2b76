namespace orvelo::sim {}
