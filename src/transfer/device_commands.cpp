namespace orvelo {}
