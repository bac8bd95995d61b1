-- A first design file for the analyzer.
entity hello is
end hello;

architecture rtl of hello is
begin
end rtl;
