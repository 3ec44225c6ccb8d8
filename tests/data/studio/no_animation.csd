<GameFile>
  <PropertyGroup Name="scene" Type="Node" Version="3.10.0.0" />
  <Content ctype="GameProjectContent">
    <Content>
      <ObjectData Name="stillRoot" ctype="GameNodeObjectData">
        <Children>
          <AbstractNodeData Name="still" ctype="SingleNodeObjectData" />
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>
