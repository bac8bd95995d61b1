-- A first design file for the analyzer: an inverter and a top level that
-- instantiates it twice, once through a component and once directly. With
-- the delayed inversion back into the first, the three signals form a ring
-- oscillator: s0 toggles every 5 ns.
entity inverter is
  port (a : in bit; y : out bit);
end inverter;

architecture rtl of inverter is
begin
  y <= not a;
end rtl;

entity hello is
end hello;

architecture structure of hello is
  component inverter
    port (a : in bit; y : out bit);
  end component;
  signal s0, s1, s2 : bit;
begin
  u1 : inverter port map (a => s0, y => s1);
  u2 : entity work.inverter(rtl) port map (s1, s2);
  s0 <= not s2 after 5 ns;
end structure;

configuration hello_cfg of hello is
  for structure
    for u1 : inverter
      use entity work.inverter(rtl);
    end for;
  end for;
end hello_cfg;
